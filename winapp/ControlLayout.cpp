#include "winapp/ControlLayout.h"

#include "winapp/Dpi.h"

namespace belmarin::win {

HWND ControlLayout::add(const ControlSpec &spec)
{
    const Control *parent = spec.parentId ? find(spec.parentId) : nullptr;
    const HWND parentWindow = parent ? parent->window : window_;
    const std::wstring text(spec.text);
    const HWND control = ::CreateWindowExW(
        spec.exStyle, spec.className, text.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | spec.style,
        spec.designed.left, spec.designed.top, spec.designed.width, spec.designed.height, parentWindow,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), ::GetModuleHandleW(nullptr), nullptr);
    controls_.push_back({control, spec});
    controls_.back().spec.text = {};  // the control holds its text from now on
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.get(spec.font)), FALSE);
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
        if (control.spec.id == id)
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
        ::SendMessageW(control.window, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.get(control.spec.font)), FALSE);
        place(control);
    }
    ::InvalidateRect(window_, nullptr, TRUE);
}

void ControlLayout::place(const Control &control) const
{
    const Box &box = control.spec.designed;
    int width = scaled(box.width);
    int height = scaled(box.height);
    if (control.spec.sizesToText) {
        const std::wstring text = windowText(control.window);
        const MeasuringDc dc(control.window, fonts_.get(control.spec.font));
        RECT measured{0, 0, 0, 0};
        ::DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &measured,
                    DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        // An owner-drawn label draws a shadow one pixel further.
        const int extra = (control.spec.style & SS_TYPEMASK) == SS_OWNERDRAW ? scaled(1) : 0;
        width = measured.right - measured.left + extra;
        height = measured.bottom - measured.top + extra;
    }
    ::SetWindowPos(control.window, nullptr, scaled(box.left), scaled(box.top), width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void ControlLayout::setText(int id, std::wstring_view text)
{
    const Control *control = find(id);
    if (!control)
        return;
    ::SetWindowTextW(control->window, std::wstring(text).c_str());
    // Moving it also repaints what a longer old text covered.
    if (control->spec.sizesToText)
        place(*control);
}

std::wstring windowText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    const int length = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return text;
}

}  // namespace belmarin::win
