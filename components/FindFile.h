// TFindFile searches one folder, or a whole folder tree breadth-first, for
// entries whose names match a wildcard and whose attributes match a selection.
// It collects their full paths in Files and counts files, folders and bytes.
#pragma once

#include "components/StringList.h"
#include "components/WorkMonitor.h"
#include "platform/OsServices.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace belmarin {

enum class TAttrOption : std::uint8_t {
    ffReadOnly,
    ffHidden,
    ffSystem,
    ffVolumeID,
    ffDirectory,
    ffArchive,
};

// A set of TAttrOption, held in one byte.
class TAttrOptions {
public:
    constexpr TAttrOptions() = default;
    constexpr TAttrOptions(std::initializer_list<TAttrOption> options)
    {
        for (TAttrOption option : options)
            include(option);
    }

    constexpr void include(TAttrOption option) { bits_ |= bit(option); }
    constexpr void exclude(TAttrOption option) { bits_ &= static_cast<std::uint8_t>(~bit(option)); }
    constexpr bool contains(TAttrOption option) const { return (bits_ & bit(option)) != 0; }

    // The sum of the attribute values of the options held: the option at
    // position n stands for the value 2^n.
    constexpr std::uint32_t mask() const { return bits_; }

    friend constexpr bool operator==(TAttrOptions, TAttrOptions) = default;

private:
    static constexpr std::uint8_t bit(TAttrOption option)
    {
        return static_cast<std::uint8_t>(1U << static_cast<unsigned>(option));
    }
    std::uint8_t bits_ = 0;
};

class TFindFile;
using TNotifyEvent = std::function<void(TFindFile &sender)>;
using TNewPathEvent = std::function<void(TFindFile &sender, std::string newPath, bool &abort)>;

inline constexpr TAttrOptions kDefaultAttributes{TAttrOption::ffReadOnly, TAttrOption::ffHidden,
                                                 TAttrOption::ffSystem, TAttrOption::ffArchive};

class TFindFile {
public:
    explicit TFindFile(OsServices &os);
    virtual ~TFindFile() = default;

    TFindFile(const TFindFile &) = delete;
    TFindFile &operator=(const TFindFile &) = delete;

    // Runs one search with the current settings; the outcome is Files and the
    // three counters.
    virtual void Execute();

    bool Recurse() const { return recurse_; }
    void SetRecurse(bool recurse) { recurse_ = recurse; }

    const std::string &Directory() const { return directory_; }
    void SetDirectory(std::string directory) { directory_ = std::move(directory); }

    const std::string &Filter() const { return filter_; }
    void SetFilter(std::string filter) { filter_ = std::move(filter); }

    // The result list. Setting it copies the given items into the finder's
    // own list.
    const TStringList &Files() const { return files_; }
    void SetFiles(const TStringList &files) { files_.Assign(files); }
    // Hands the result list over whole, leaving this one empty.
    TStringList TakeFiles() { return std::exchange(files_, TStringList()); }

    TAttrOptions Attributes() const { return attributes_; }
    void SetAttributes(TAttrOptions attributes) { attributes_ = attributes; }

    // Byte sum of the entries listed by the last Execute; 64-bit, so a
    // folder of several gigabytes is counted truly.
    std::int64_t TotalSize() const { return totalSize_; }
    std::int64_t DirCount() const { return dirCount_; }
    std::int64_t FileCount() const { return fileCount_; }

    // Counts every listed entry in `monitor`, and every folder a tree walk
    // enters when folders are not listed, and ends the walk when it asks
    // for a stop. Unlike the abort flag, a stop does not outlast the run that
    // saw it. Null (the default) watches nothing.
    void SetMonitor(WorkMonitor *monitor) { monitor_ = monitor; }
    // Runs Execute() without adding the entries it lists to the monitor's
    // count, for a pass that lists again what another pass counted; it still
    // stops when asked.
    void ExecuteUncounted();
    // True when the latest Execute ended early on the monitor's stop.
    bool Stopped() const { return stopped_; }
    // True once an OnNewPath handler asked for an abort: every later Execute
    // then finds nothing until a handler clears it.
    bool Aborted() const { return abort_; }

    // Folders the latest Execute walked, the top one included: one for each
    // OnNewPath call it made or would have made.
    std::int64_t FoldersWalked() const { return foldersWalked_; }

    // Folders the latest Execute found but could not read, each ending with
    // the separator: what they hold was neither listed nor counted.
    const std::vector<std::string> &UnreadableFolders() const { return unreadable_; }
    // Those of them that belong to other users, kept apart: the running user
    // was never meant to read them.
    const std::vector<std::string> &OthersUnreadableFolders() const { return othersUnreadable_; }

    TNotifyEvent BeforeExecute;
    TNotifyEvent AfterExecute;
    TNewPathEvent OnNewPath;
    // Called before each folder is listed, when Files holds every entry of
    // the folders before it. Unlike OnNewPath it is not given the folder's
    // path, which would cost a deep tree the square of its depth.
    TNotifyEvent BeforeEachFolder;

protected:
    // Folders are those of Files().Folders().
    void SearchDir(FolderId folder);
    void SearchTree(FolderId root);

private:
    // Adds the monitor's share of the entries counted so far.
    void flushCount();
    // Counts one entry met, when counting.
    void countEntry();

    OsServices &os_;
    bool abort_ = false;  // set only by an OnNewPath handler; never cleared by the finder
    std::int64_t totalSize_ = 0;
    std::int64_t dirCount_ = 0;
    std::int64_t fileCount_ = 0;
    TAttrOptions attributes_ = kDefaultAttributes;
    std::string directory_;
    bool recurse_ = false;
    std::string filter_ = "*.*";
    TStringList files_;
    // The mask built by this finder's latest Execute. Each finder keeps its
    // own, so a search started from another finder's event cannot change it.
    std::uint32_t searchAttr_ = 0;
    WorkMonitor *monitor_ = nullptr;
    // Entries listed but not yet added to the monitor: adding in batches
    // spares threads counting at once a shared write per entry.
    std::uint64_t uncounted_ = 0;
    bool stopped_ = false;
    std::int64_t foldersWalked_ = 0;
    bool countsEntries_ = true;  // false only during ExecuteUncounted()
    std::vector<std::string> unreadable_;
    std::vector<std::string> othersUnreadable_;
};

// Sets `finder` to list the files of the whole tree below `folder`, entering
// every folder, as Scan walks it.
void setToListTree(TFindFile &finder, std::string folder);

}  // namespace belmarin
