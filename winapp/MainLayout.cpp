// Builds the main window's controls at their fixed places. Each control made
// lies below those made before it, and the buttons are made in tab order.
#include "winapp/MainWindow.h"

#include "winapp/ControlIds.h"
#include "winapp/Panel.h"
#include "winapp/ResourceIds.h"
#include "winapp/Texts.h"

namespace belmarin::win {

namespace {

constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX;
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;

struct Glyph {
    int id;
    int normal;
    int disabled;
};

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
    const ControlPlan controls[] = {
        // The banner lies inside its bevel: a sibling made later would lie below it.
        {Bevel1, 0, kPanelClass, L"", WS_CLIPCHILDREN, 0, {16, 8, 89, 254}},
        {Image1, Bevel1, L"Static", L"", SS_BITMAP | SS_REALSIZECONTROL, 0, {2, 2, 85, 250}},
        {Label3, 0, L"Static", text::kTitle, SS_OWNERDRAW, 0, {117, 4, 223, 24}, FontKind::title, true},
        {Label2, 0, L"Static", text::kCopyright, kLabel, 0, {120, 32, 174, 15}, FontKind::dialog, true},
        {Bevel3, 0, L"Static", L"", SS_ETCHEDHORZ, 0, {16, 272, 425, 2}},
        {Memo1, 0, L"Static", text::kInstructions, SS_OWNERDRAW, 0, {120, 56, 321, 41}},
        {BitBtnScan, 0, L"Button", L"扫描(&S)", kButton, 0, {16, 280, 73, 25}},
        {BitBtnView, 0, L"Button", L"查看(&V)", kButton | WS_DISABLED, 0, {96, 280, 73, 25}},
        {BitBtnClean, 0, L"Button", L"清除", kButton | WS_DISABLED, 0, {176, 280, 73, 25}},
        {BitBtnAbout, 0, L"Button", L"关于(&A)", kButton, 0, {288, 280, 73, 25}},
        {BitBtnClose, 0, L"Button", L"关闭(&C)", kButton, 0, {368, 280, 73, 25}},
        {Panel1, 0, kPanelClass, L"", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, {120, 104, 321, 158}},
        {Label5, Panel1, L"Static", L"临时文件夹 :", kLabel, 0, {8, 8, 78, 13}, FontKind::dialog, true},
        {LabelTempDir, Panel1, L"Static", L"?:\\", kLabel, 0, {90, 8, 14, 13}, FontKind::dialog, true},
        {Bevel2, Panel1, L"Static", L"", SS_ETCHEDHORZ, 0, {8, 32, 305, 2}},
        {LabelAction, Panel1, L"Static", L"单击 扫描 按钮来开始扫描...", kLabel, 0, {8, 40, 144, 13},
         FontKind::dialog, true},
        // Hidden until a command has replaced the design texts below.
        {PanelReport, Panel1, kPanelClass, L"", WS_CLIPCHILDREN, 0, {8, 64, 281, 73}},
        {LabelFileText, PanelReport, L"Static", L"文件找到 :", kLabel, 0, {24, 16, 69, 13}, FontKind::dialog, true},
        {LabelTotalFile, PanelReport, L"Static", L"0", kLabel, 0, {152, 16, 6, 13}, FontKind::dialog, true},
        {LabelSpaceText, PanelReport, L"Static", L"占用空间 :", kLabel, 0, {24, 32, 86, 13}, FontKind::dialog, true},
        {LabelTotalSpace, PanelReport, L"Static", L"0", kLabel, 0, {152, 32, 6, 13}, FontKind::dialog, true},
        {LabelComment, PanelReport, L"Static", L"无需清理 !", kLabel, 0, {0, 56, 90, 13}, FontKind::dialog, true},
        {LabelDirText, PanelReport, L"Static", L"子文件夹发现 :", kLabel, 0, {24, 0, 115, 13}, FontKind::dialog,
         true},
        {LabelTotalDir, PanelReport, L"Static", L"0", kLabel, 0, {152, 0, 6, 13}, FontKind::dialog, true},
    };
    for (const ControlPlan &plan : controls)
        layout_.add(plan);

    setPanelLook(control(Bevel1), {BDR_SUNKENOUTER, COLOR_BTNFACE});
    setPanelLook(control(Panel1), {BDR_SUNKENOUTER, COLOR_WINDOW});
    setPanelLook(control(PanelReport), {0, COLOR_WINDOW});
    ::ShowWindow(control(PanelReport), SW_HIDE);
    loadPictures();
}

void MainWindow::loadPictures()
{
    banner_.reset(static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(BELMARIN_BANNER),
                                                    IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
    ::SendMessageW(control(form1::Image1), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(banner_.get()));
}

void MainWindow::scaleTo(UINT dpi)
{
    layout_.scaleTo(dpi);
    for (const Glyph &glyph : kGlyphs)
        glyphs_.set(control(glyph.id), glyph.normal, glyph.disabled, dpi);
}

void MainWindow::drawItem(const DRAWITEMSTRUCT &item) const
{
    if (item.CtlID == form1::Memo1)
        drawInstructions(item);
    else
        drawTitle(item);
}

// Three lines of 13 pixels fill the 41 pixels of the box; the line height of
// a font that lends Tahoma its Chinese glyphs would push the third line out.
void MainWindow::drawInstructions(const DRAWITEMSTRUCT &item) const
{
    const std::wstring lines = windowText(item.hwndItem);
    const HDC dc = item.hDC;
    ::FillRect(dc, &item.rcItem, ::GetSysColorBrush(COLOR_BTNFACE));
    const HGDIOBJ previous = ::SelectObject(dc, layout_.font(FontKind::dialog));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    const int margin = layout_.scaled(1);
    int top = item.rcItem.top + margin;
    for (std::size_t start = 0; start <= lines.size();) {
        std::size_t end = lines.find(L"\r\n", start);
        if (end == std::wstring::npos)
            end = lines.size();
        RECT line{item.rcItem.left + margin, top, item.rcItem.right, top + layout_.scaled(13)};
        ::DrawTextW(dc, lines.c_str() + start, static_cast<int>(end - start), &line,
                    DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        top += layout_.scaled(13);
        start = end + 2;
    }
    ::SelectObject(dc, previous);
}

// The title in yellow on its gray shadow one pixel right and down.
void MainWindow::drawTitle(const DRAWITEMSTRUCT &item) const
{
    const std::wstring title = windowText(item.hwndItem);
    const HDC dc = item.hDC;
    ::FillRect(dc, &item.rcItem, ::GetSysColorBrush(COLOR_BTNFACE));
    const HGDIOBJ previous = ::SelectObject(dc, layout_.font(FontKind::title));
    ::SetBkMode(dc, TRANSPARENT);
    const int shadow = layout_.scaled(1);
    RECT area = item.rcItem;
    ::OffsetRect(&area, shadow, shadow);
    ::SetTextColor(dc, kTitleShadow);
    ::DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &area, DT_SINGLELINE | DT_NOPREFIX);
    area = item.rcItem;
    ::SetTextColor(dc, kTitleYellow);
    ::DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &area, DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, previous);
}

LRESULT MainWindow::colourLabel(HDC dc, HWND label) const
{
    ::SetTextColor(dc, label == control(form1::Label2) ? kBlueText : ::GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace belmarin::win
