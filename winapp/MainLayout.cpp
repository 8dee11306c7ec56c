// Builds the main window's controls at their fixed places. Each control made
// lies below those made before it, and the buttons are made in tab order.
#include "winapp/MainWindow.h"

#include "course/WindowTexts.h"
#include "winapp/ControlIds.h"
#include "winapp/Panel.h"
#include "winapp/ResourceIds.h"
#include "winapp/ScaledPicture.h"

namespace belmarin::win {

namespace {

// Labels show an ampersand as it is rather than as a mnemonic underline.
constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX;
// Every button is a tab stop and a plain push button, so none is the default.
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;

// An etched static draws its line along its top edge and its bottom edge, so
// it is cut to the line's height.
constexpr Box topLine(Box area)
{
    // Only the height changes; the line keeps its designed place and width.
    area.height = layout::kEtchedLineHeight;
    return area;
}

// A button's icon resources; a disabled of 0 has ButtonGlyphs::set show the normal icon in the
// disabled state too.
struct Glyph {
    int id;
    int normal;
    int disabled;
};

// About and Close have no disabled icon; showDisplay enables and disables only View and Clean.
constexpr Glyph kGlyphs[] = {
    {form1::BitBtnScan, BELMARIN_GLYPH_SCAN, BELMARIN_GLYPH_SCAN_DISABLED},
    {form1::BitBtnView, BELMARIN_GLYPH_VIEW, BELMARIN_GLYPH_VIEW_DISABLED},
    {form1::BitBtnClean, BELMARIN_GLYPH_CLEAN, BELMARIN_GLYPH_CLEAN_DISABLED},
    {form1::BitBtnAbout, BELMARIN_GLYPH_HELP, 0},
    {form1::BitBtnClose, BELMARIN_GLYPH_CLOSE, 0},
};

}  // namespace

void MainWindow::createControls()
{
    using namespace form1;
    namespace place = layout::form1;
    // Parents precede the controls on them, as ControlLayout::add needs. Each box is within its
    // parent, which is why Image1's box is taken within Bevel1's. View and Clean start disabled
    // until showDisplay enables them.
    const ControlPlan controls[] = {
        // The banner lies inside its bevel: a sibling made later would lie below it.
        {Bevel1, 0, kPanelClass, "", WS_CLIPCHILDREN, 0, place::Bevel1},
        {Image1, Bevel1, L"Static", "", SS_BITMAP | SS_REALSIZECONTROL, 0,
         layout::within(place::Bevel1, place::Image1)},
        {Label3, 0, L"Static", text::title, SS_OWNERDRAW, 0, place::Label3, FontKind::title, true},
        {Label2, 0, L"Static", text::copyright, kLabel, 0, place::Label2, FontKind::dialog, true},
        {Bevel3, 0, L"Static", "", SS_ETCHEDHORZ, 0, topLine(place::Bevel3)},
        {Memo1, 0, L"Static", text::instructions, SS_OWNERDRAW, 0, place::Memo1},
        {BitBtnScan, 0, L"Button", text::scanButton, kButton, 0, place::BitBtnScan},
        {BitBtnView, 0, L"Button", text::viewButton, kButton | WS_DISABLED, 0, place::BitBtnView},
        {BitBtnClean, 0, L"Button", text::cleanButton, kButton | WS_DISABLED, 0, place::BitBtnClean},
        {BitBtnAbout, 0, L"Button", text::aboutButton, kButton, 0, place::BitBtnAbout},
        {BitBtnClose, 0, L"Button", text::closeButton, kButton, 0, place::BitBtnClose},
        {Panel1, 0, kPanelClass, "", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, place::Panel1},
        {Label5, Panel1, L"Static", text::tempDirCaption, kLabel, 0, place::Label5, FontKind::dialog, true},
        {LabelTempDir, Panel1, L"Static", text::tempDirUnknown, kLabel, 0, place::LabelTempDir, FontKind::dialog, true},
        {Bevel2, Panel1, L"Static", "", SS_ETCHEDHORZ, 0, topLine(place::Bevel2)},
        {LabelAction, Panel1, L"Static", text::clickScan, kLabel, 0, place::LabelAction, FontKind::dialog, true},
        // Hidden until a command has replaced the design texts below.
        {PanelReport, Panel1, kPanelClass, "", WS_CLIPCHILDREN, 0, place::PanelReport},
        {LabelFileText, PanelReport, L"Static", text::reportFiles, kLabel, 0, place::LabelFileText, FontKind::dialog,
         true},
        {LabelTotalFile, PanelReport, L"Static", text::reportNumber, kLabel, 0, place::LabelTotalFile, FontKind::dialog,
         true},
        {LabelSpaceText, PanelReport, L"Static", text::reportSpace, kLabel, 0, place::LabelSpaceText, FontKind::dialog,
         true},
        {LabelTotalSpace, PanelReport, L"Static", text::reportNumber, kLabel, 0, place::LabelTotalSpace,
         FontKind::dialog, true},
        {LabelComment, PanelReport, L"Static", text::nothingToClean, kLabel, 0, place::LabelComment, FontKind::dialog,
         true},
        {LabelDirText, PanelReport, L"Static", text::reportDirs, kLabel, 0, place::LabelDirText, FontKind::dialog,
         true},
        {LabelTotalDir, PanelReport, L"Static", text::reportNumber, kLabel, 0, place::LabelTotalDir, FontKind::dialog,
         true},
    };
    for (const ControlPlan &plan : controls)
        layout_.add(plan);

    // Both sunken panels get a border; the banner's bevel is button-face, while the status panel
    // and the report are window-coloured.
    setPanelLook(control(Bevel1), {BDR_SUNKENOUTER, COLOR_BTNFACE});
    setPanelLook(control(Panel1), {BDR_SUNKENOUTER, COLOR_WINDOW});
    // The report panel is created visible and hidden here; showDisplay shows it when the course's
    // display asks.
    setPanelLook(control(PanelReport), {0, COLOR_WINDOW});
    ::ShowWindow(control(PanelReport), SW_HIDE);
}

void MainWindow::scaleTo(UINT dpi)
{
    // The banner picture and the button glyphs are reloaded for the new dpi after the layout; each
    // glyphs_.set replaces the button's image list.
    layout_.scaleTo(dpi);
    showPicture(control(form1::Image1), loadPicture(Picture::banner, dpi), banner_);
    for (const Glyph &glyph : kGlyphs)
        glyphs_.set(control(glyph.id), glyph.normal, glyph.disabled, dpi);
}

void MainWindow::drawItem(const DRAWITEMSTRUCT &item) const
{
    // Memo1 and Label3 are the only owner-drawn controls made, so anything else drawn here is the
    // title.
    if (item.CtlID == form1::Memo1)
        drawInstructions(item);
    else
        drawTitle(item);
}

// Three lines of a fixed height fill the box; the line height of a font that
// lends Tahoma its Chinese glyphs would push the third line out.
void MainWindow::drawInstructions(const DRAWITEMSTRUCT &item) const
{
    const int lineHeight = layout_.scaled(layout::form1::instructionLineHeight);
    // The text is split at each '\n' by hand, since DT_SINGLELINE draws one line per call.
    const std::wstring lines = windowText(item.hwndItem);
    const HDC dc = item.hDC;
    ::FillRect(dc, &item.rcItem, ::GetSysColorBrush(COLOR_BTNFACE));
    // The font the DC held is selected back at the end.
    const HGDIOBJ previous = ::SelectObject(dc, layout_.font(FontKind::dialog));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    const int margin = layout_.scaled(layout::form1::instructionMargin);
    int top = item.rcItem.top + margin;
    // The loop runs until start passes the size: "a\nb" draws "a", then "b" one line lower, then
    // start becomes 4 and it stops. A text ending in '\n' draws an empty last line.
    for (std::size_t start = 0; start <= lines.size();) {
        std::size_t end = lines.find(L'\n', start);
        if (end == std::wstring::npos)
            end = lines.size();
        RECT line{item.rcItem.left + margin, top, item.rcItem.right, top + lineHeight};
        ::DrawTextW(dc, lines.c_str() + start, static_cast<int>(end - start), &line,
                    DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        top += lineHeight;
        start = end + 1;
    }
    ::SelectObject(dc, previous);
}

// The title in yellow on its gray shadow a little further right and down.
void MainWindow::drawTitle(const DRAWITEMSTRUCT &item) const
{
    const std::wstring title = windowText(item.hwndItem);
    const HDC dc = item.hDC;
    ::FillRect(dc, &item.rcItem, ::GetSysColorBrush(COLOR_BTNFACE));
    const HGDIOBJ previous = ::SelectObject(dc, layout_.font(FontKind::title));
    ::SetBkMode(dc, TRANSPARENT);
    // The shadow is drawn first so the yellow text at the unshifted box covers it;
    // ControlLayout::place widens the label by this offset so the shadow fits.
    const int shadow = layout_.scaled(layout::form1::titleShadowOffset);
    RECT area = item.rcItem;
    ::OffsetRect(&area, shadow, shadow);
    ::SetTextColor(dc, kTitleShadow);
    ::DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &area, DT_SINGLELINE | DT_NOPREFIX);
    area = item.rcItem;
    ::SetTextColor(dc, kTitleYellow);
    ::DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &area, DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, previous);
}

// Colours a static control: Label2 in blue, every other one in the window text colour, all on
// button face. The returned system colour brush is not to be deleted.
LRESULT MainWindow::colourLabel(HDC dc, HWND label) const
{
    ::SetTextColor(dc, label == control(form1::Label2) ? kBlueText : ::GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace belmarin::win
