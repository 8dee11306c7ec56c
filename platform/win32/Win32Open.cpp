/*
 * Opens one named entry relative to a held folder handle by calling NtCreateFile directly. It
 * reports the result as a handle, a Win32 error code, and a flag for delete-pending entries.
 */
#include "platform/win32/Win32Open.h"

#include <winternl.h>

#include <climits>

namespace belmarin {

namespace {

constexpr NTSTATUS kDeletePending = static_cast<NTSTATUS>(0xC0000056);

}  // namespace

OpenedEntry openInFolder(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG share, ULONG options)
{
    OpenedEntry opened;
    // An empty name is refused. So is any name longer than UNICODE_STRING's 16-bit byte length can
    // describe, which is 32767 wide characters.
    if (name.empty() || name.size() * sizeof(wchar_t) > USHRT_MAX) {
        opened.error = ERROR_INVALID_NAME;
        return opened;
    }
    UNICODE_STRING objectName{};
    objectName.Buffer = const_cast<wchar_t *>(name.data());
    objectName.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    objectName.MaximumLength = objectName.Length;
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &objectName, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    // FILE_OPEN fails when the entry is absent rather than creating it.
    // FILE_SYNCHRONOUS_IO_NONALERT needs SYNCHRONIZE in the access mask, which is why it is always
    // added.
    const NTSTATUS status =
        ::NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr, 0, share, FILE_OPEN,
                       options | FILE_OPEN_REPARSE_POINT | FILE_OPEN_NO_RECALL | FILE_SYNCHRONOUS_IO_NONALERT,
                       nullptr, 0);
    if (NT_SUCCESS(status)) {
        opened.handle.reset(handle);
        return opened;
    }
    // This is read from the NT status itself, before the status is turned into a Win32 error code.
    opened.deletePending = status == kDeletePending;
    opened.error = ::RtlNtStatusToDosError(status);
    return opened;
}

}  // namespace belmarin
