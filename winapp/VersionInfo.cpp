/*
 * Finds the running executable's path, loads its version information block and formats the fixed
 * file version's major and minor parts as "major.minor". Any failure along the way returns an
 * empty string.
 */
#include "winapp/VersionInfo.h"

#include <windows.h>

#include <vector>

namespace belmarin::win {

std::wstring programVersion()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer size means the path was cut short, so the buffer doubles
        // and the call repeats: 260, then 520, and so on.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return {};
    std::vector<unsigned char> block(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return {};
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT fixedSize = 0;
    // "\\" asks for the root block, the VS_FIXEDFILEINFO; the size check rejects a block shorter
    // than that structure.
    if (!::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &fixedSize) || !fixed ||
        fixedSize < sizeof *fixed)
        return {};
    // The high word holds the major number and the low word the minor, so 0x00010002 gives "1.2".
    return std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L'.' + std::to_wstring(LOWORD(fixed->dwFileVersionMS));
}

}  // namespace belmarin::win
