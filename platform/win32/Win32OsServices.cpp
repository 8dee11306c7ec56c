#include "platform/win32/Win32OsServices.h"

#include "platform/win32/Win32DeleteJudge.h"
#include "platform/win32/Win32FolderListings.h"
#include "platform/win32/Win32TempRoot.h"
#include "platform/win32/Win32Text.h"

#include <windows.h>

#include <algorithm>

namespace belmarin {

struct Win32OsServices::Impl {
    explicit Impl(const std::wstring &tempFolder) : root(tempFolder) {}

    Win32TempRoot root;
    Win32FolderListings listings{root};
    Win32DeleteJudge judge{root};
};

Win32OsServices::Win32OsServices(const std::optional<std::string> &tempFolder)
    : d(std::make_unique<Impl>(tempFolder ? givenTempFolder(toWide(*tempFolder)) : systemTempFolder()))
{
}
Win32OsServices::~Win32OsServices() = default;

void Win32OsServices::enumerate(std::string_view folder, std::string_view wildcard, std::uint32_t mask,
                                const EntrySink &sink)
{
    d->listings.enumerate(folder, wildcard, mask, sink);
}

void Win32OsServices::enumerateSubfolders(std::string_view folder, const NameSink &sink)
{
    d->listings.enumerateSubfolders(folder, sink);
}

bool Win32OsServices::lastFolderUnreadable() const { return d->listings.lastUnreadable(); }

bool Win32OsServices::lastUnreadableIsOthers() const { return d->listings.lastUnreadableIsOthers(); }

bool Win32OsServices::prepareDeletes(const DeleteRules &rules)
{
    d->judge.prepare(rules);
    return true;
}

Removal Win32OsServices::deleteFile(std::string_view path) { return d->judge.deleteFile(path, *this); }

Removal Win32OsServices::removeFolder(std::string_view path) { return d->judge.removeFolder(path, *this); }

std::string Win32OsServices::tempPath() { return d->root.path(); }

TempFolderRefusal Win32OsServices::tempFolderRefusal() { return d->root.refusal(); }

void Win32OsServices::pause(std::chrono::milliseconds duration)
{
    const auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(duration.count(), 0, INFINITE - 1);
    ::Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace belmarin
