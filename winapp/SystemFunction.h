// A call that only newer systems have, looked up where the program runs
// instead of imported, so that the program still starts where it is missing.
#pragma once

#include <windows.h>

namespace belmarin::win {

// `name` in the loaded `library`, or nullptr where that system lacks it.
template <typename Function>
Function systemFunction(const wchar_t *library, const char *name)
{
    const HMODULE module = ::GetModuleHandleW(library);
    if (!module)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

}  // namespace belmarin::win
