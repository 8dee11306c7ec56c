#include "platform/win32/Win32Removal.h"

#include <winioctl.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace belmarin {

namespace {

// From Windows 10's headers (the build targets older Windows too, and finds
// out at run time whether the system takes them).
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD kDeleteFlag = 0x1;
constexpr DWORD kPosixSemantics = 0x2;
constexpr DWORD kIgnoreReadOnly = 0x10;
constexpr DWORD kRecallOnOpen = 0x40000;
constexpr DWORD kRecallOnDataAccess = 0x400000;

std::uint64_t ticksOf(const LARGE_INTEGER &time) { return static_cast<std::uint64_t>(time.QuadPart); }

// Windows before 10 1607, and some file systems, do not know the class or
// one of its flags.
bool unsupported(DWORD error)
{
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

DWORD setDisposition(HANDLE entry, DWORD flags)
{
    DWORD disposition = flags;  // FILE_DISPOSITION_INFO_EX holds only this word
    return ::SetFileInformationByHandle(entry, kFileDispositionInfoEx, &disposition, sizeof disposition)
               ? ERROR_SUCCESS
               : ::GetLastError();
}

DWORD setClassicDisposition(HANDLE entry, bool remove)
{
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(remove)};
    return ::SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition)
               ? ERROR_SUCCESS
               : ::GetLastError();
}

bool setAttributeWord(HANDLE entry, DWORD attributes)
{
    FILE_BASIC_INFO basic{};  // times left at zero stay as they are
    basic.FileAttributes = attributes;
    return ::SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof basic) != 0;
}

}  // namespace

std::optional<EntryFacts> factsOf(HANDLE entry)
{
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandle(entry, &info) ||
        !::GetFileInformationByHandleEx(entry, FileBasicInfo, &basic, sizeof basic))
        return std::nullopt;
    EntryFacts facts;
    facts.attributes = info.dwFileAttributes;
    if (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (!::GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &tag, sizeof tag))
            return std::nullopt;
        facts.reparseTag = tag.ReparseTag;
    }
    if (!(facts.attributes & FILE_ATTRIBUTE_DIRECTORY))
        facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts.links = info.nNumberOfLinks;
    // The last access time is left out: NTFS updates it late or never.
    facts.changed = {ticksOf(basic.LastWriteTime), ticksOf(basic.ChangeTime)};
    facts.created = ticksOf(basic.CreationTime);
    facts.newestTime = std::max(facts.changed.newest(), facts.created);
    facts.identity = identityOf(info);
    return facts;
}

bool isPlaceholder(const EntryFacts &facts)
{
    constexpr DWORD remote =
        FILE_ATTRIBUTE_OFFLINE | kRecallOnOpen | kRecallOnDataAccess;
    if (facts.attributes & remote)
        return true;
    if (!(facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    return facts.reparseTag != IO_REPARSE_TAG_MOUNT_POINT && facts.reparseTag != IO_REPARSE_TAG_SYMLINK;
}

bool isMountedVolume(HANDLE entry, const EntryFacts &facts)
{
    if (facts.reparseTag != IO_REPARSE_TAG_MOUNT_POINT)
        return false;
    std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD returned = 0;
    if (!::DeviceIoControl(entry, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                           static_cast<DWORD>(buffer.size()), &returned, nullptr) ||
        returned < 16)
        return true;  // not knowing where it leads is no ground to remove it
    // The mount point buffer: tag, lengths, then the substitute name at 16.
    WORD offset = 0;
    WORD length = 0;
    std::copy_n(buffer.data() + 8, sizeof offset, reinterpret_cast<unsigned char *>(&offset));
    std::copy_n(buffer.data() + 10, sizeof length, reinterpret_cast<unsigned char *>(&length));
    if (16U + offset + length > returned)
        return true;
    std::wstring target(length / sizeof(wchar_t), L'\0');
    std::copy_n(buffer.data() + 16 + offset, target.size() * sizeof(wchar_t),
                reinterpret_cast<unsigned char *>(target.data()));
    return std::wstring_view(target).starts_with(L"\\??\\Volume{");
}

DWORD deleteThroughHandle(HANDLE entry, const EntryFacts &facts)
{
    constexpr DWORD kDelete = kDeleteFlag | kIgnoreReadOnly;
    DWORD error = setDisposition(entry, kDelete | kPosixSemantics);
    if (unsupported(error))
        error = setDisposition(entry, kDelete);  // a volume without POSIX deletes
    if (!unsupported(error))
        return error;
    // Older Windows: a read-only file must lose that bit first, and gets it
    // back when it stays.
    const bool readOnly = facts.attributes & FILE_ATTRIBUTE_READONLY;
    if (readOnly && !setAttributeWord(entry, facts.attributes & ~FILE_ATTRIBUTE_READONLY))
        return ::GetLastError();
    error = setClassicDisposition(entry, true);
    if (error != ERROR_SUCCESS && readOnly)
        setAttributeWord(entry, facts.attributes);
    return error;
}

}  // namespace belmarin
