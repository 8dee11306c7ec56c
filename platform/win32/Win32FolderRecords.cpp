/*
 * Reads a folder's entries either by path, with FindFirstFileExW, or from a handle already open,
 * with GetFileInformationByHandleEx. forEachRecordOf() walks the records packed into each buffer
 * the system fills. forEachEntryOf() turns each record into a WIN32_FIND_DATAW, so the listing
 * code sees one shape from both paths. holdsOnly() reuses the same walk but stops at the first
 * entry the caller wants kept.
 */
#include "platform/win32/Win32FolderRecords.h"

#include "platform/win32/Win32Handle.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace belmarin {

namespace {

// Calls `visit` for each record of the folder held as `folder` until it
// answers false. False when the listing stopped there, true when it ended.
template <typename Visit>
bool forEachRecordOf(HANDLE folder, const Visit &visit)
{
    // Aligned for the records the system writes into it.
    std::vector<std::uint64_t> buffer(64 * 1024 / sizeof(std::uint64_t));
    // The buffer is 64 KiB. The first call uses the restart class so the listing starts from the
    // folder's first entry, whatever earlier reads on this handle left behind. Later calls
    // continue from where the previous one stopped.
    const DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(std::uint64_t));
    auto kind = FileIdBothDirectoryRestartInfo;
    while (::GetFileInformationByHandleEx(folder, kind, buffer.data(), bytes)) {
        kind = FileIdBothDirectoryInfo;
        const auto *base = reinterpret_cast<const unsigned char *>(buffer.data());
        for (std::size_t offset = 0;;) {
            const auto *record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(base + offset);
            if (!visit(*record))
                return false;
            // Records are chained by byte offset, and an offset of 0 marks the last record in this
            // buffer.
            if (record->NextEntryOffset == 0)
                break;
            offset += record->NextEntryOffset;
        }
    }
    // The loop ends when the call fails. Only ERROR_NO_MORE_FILES means the folder was read to its
    // end.
    return ::GetLastError() == ERROR_NO_MORE_FILES;
}

std::wstring_view nameOf(const FILE_ID_BOTH_DIR_INFO &record)
{
    // FileNameLength counts bytes and the name is not terminated, so the view is built from the
    // length.
    return {record.FileName, record.FileNameLength / sizeof(wchar_t)};
}

}  // namespace

DWORD forEachEntry(const std::wstring &folder, const FindDataSink &visit)
{
    WIN32_FIND_DATAW data{};
    // FindExInfoBasic skips short 8.3 names, and FIND_FIRST_EX_LARGE_FETCH asks for larger batches
    // per call.
    const UniqueFindHandle find(::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find)
        return ::GetLastError();
    do {
        visit(data);
    } while (::FindNextFileW(find.get(), &data));
    return ERROR_SUCCESS;
}

void forEachEntryOf(HANDLE folder, const FindDataSink &visit)
{
    forEachRecordOf(folder, [&](const FILE_ID_BOTH_DIR_INFO &record) {
        WIN32_FIND_DATAW data{};
        data.dwFileAttributes = record.FileAttributes;
        const auto size = static_cast<std::uint64_t>(record.EndOfFile.QuadPart);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size);
        const std::wstring_view name = nameOf(record);
        // At most MAX_PATH - 1 characters are copied into the zeroed `data`, so cFileName always
        // stays terminated.
        std::copy_n(name.data(), std::min<std::size_t>(name.size(), MAX_PATH - 1), data.cFileName);
        visit(data);
        return true;
    });
}

bool holdsOnly(HANDLE folder, const std::function<bool(std::wstring_view name)> &gone)
{
    return forEachRecordOf(folder, [&](const FILE_ID_BOTH_DIR_INFO &record) {
        const std::wstring_view name = nameOf(record);
        // Returning false at the first entry that stays makes forEachRecordOf() stop there and
        // return false. A folder that cannot be read returns false as well.
        return name == L"." || name == L".." || gone(name);
    });
}

}  // namespace belmarin
