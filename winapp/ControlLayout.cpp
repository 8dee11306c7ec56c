/*
 * Creates each control from its plan and keeps the plan, so scaleTo can give every control its
 * font and scaled place again. Controls are found by id with a linear search in creation order.
 */
#include "winapp/ControlLayout.h"

#include "winapp/Dpi.h"

#include "platform/win32/Win32Text.h"

namespace belmarin::win {

HWND ControlLayout::add(const ControlPlan &plan)
{
    // A parentId of 0, or one not yet added, makes the window itself the parent, so a panel must
    // be added before the controls on it.
    const Control *parent = plan.parentId ? find(plan.parentId) : nullptr;
    const HWND parentWindow = parent ? parent->window : window_;
    const std::wstring text = toWide(plan.text);
    // The control is created at its 96-dpi box; place then moves it to the box scaled to the
    // current dpi.
    const HWND control = ::CreateWindowExW(
        plan.exStyle, plan.className, text.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | plan.style,
        plan.designed.left, plan.designed.top, plan.designed.width, plan.designed.height, parentWindow,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(plan.id)), ::GetModuleHandleW(nullptr), nullptr);
    controls_.push_back({control, plan});
    controls_.back().plan.text = {};  // the control holds its text from now on
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.get(plan.font)), FALSE);
    place(controls_.back());
    return control;
}

HWND ControlLayout::get(int id) const
{
    const Control *control = find(id);
    return control ? control->window : nullptr;
}

const ControlLayout::Control *ControlLayout::find(int id) const
{
    for (const Control &control : controls_) {
        if (control.plan.id == id)
            return &control;
    }
    return nullptr;
}

int ControlLayout::scaled(int designed) const { return win::scaled(designed, dpi_); }

void ControlLayout::scaleTo(UINT dpi)
{
    dpi_ = dpi;
    fonts_.make(dpi);
    for (const Control &control : controls_) {
        ::SendMessageW(control.window, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.get(control.plan.font)), FALSE);
        place(control);
    }
    ::InvalidateRect(window_, nullptr, TRUE);
}

void ControlLayout::place(const Control &control) const
{
    const Box &box = control.plan.designed;
    int width = scaled(box.width);
    int height = scaled(box.height);
    // A label's designed width and height are ignored: its text, measured in its font, gives them,
    // plus the shadow offset for the owner-drawn title. So a 60×13 title text with a scaled offset
    // of 2 becomes 62×15.
    if (control.plan.sizesToText) {
        const std::wstring text = windowText(control.window);
        const MeasuringDc dc(control.window, fonts_.get(control.plan.font));
        RECT measured{0, 0, 0, 0};
        ::DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &measured,
                    DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        // The owner-drawn label, the title, draws its shadow further.
        const int extra =
            (control.plan.style & SS_TYPEMASK) == SS_OWNERDRAW ? scaled(layout::form1::titleShadowOffset) : 0;
        width = measured.right - measured.left + extra;
        height = measured.bottom - measured.top + extra;
    }
    ::SetWindowPos(control.window, nullptr, scaled(box.left), scaled(box.top), width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void ControlLayout::setText(int id, std::wstring_view text)
{
    const Control *control = find(id);
    // An unknown id is ignored.
    if (!control)
        return;
    ::SetWindowTextW(control->window, std::wstring(text).c_str());
    // Moving it also repaints what a longer old text covered.
    if (control->plan.sizesToText)
        place(*control);
}

std::wstring windowText(HWND window)
{
    // One more character for the terminating null; the string is then cut to the length
    // GetWindowTextW reports, or to empty when it returns 0.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    const int length = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return text;
}

}  // namespace belmarin::win
