#include "platform/linux/LinuxDeletes.h"

#include "platform/linux/FolderListings.h"
#include "platform/linux/TempRoot.h"

#include <utility>

namespace belmarin {

namespace {

// A judge of its own on a twin of the temporary folder, sharing the
// picture, rules and notes of folders of the deletes that gave it.
class LinuxDeleteWorker : public Deleter {
public:
    LinuxDeleteWorker(TempRoot root, const DeleteJudge &sharingWith)
        : root_(std::move(root)), deletes_(root_, sharingWith)
    {
    }

    Removal deleteFileIn(std::string_view folder, std::string_view name) override
    {
        return deletes_.deleteFile(folder, name);
    }
    Removal removeFolder(std::string_view path) override { return deletes_.removeFolder(path); }

private:
    TempRoot root_;
    DeleteJudge deletes_;
};

class LinuxDeletes : public Deletes {
public:
    LinuxDeletes(TempRoot &root, FolderListings &listings, std::unique_ptr<DeleteJudge> judge)
        : root_(root), listings_(listings), judge_(std::move(judge))
    {
    }

    Removal deleteFileIn(std::string_view folder, std::string_view name) override
    {
        listings_.forget();
        return judge_->deleteFile(folder, name);
    }

    Removal removeFolder(std::string_view path) override
    {
        listings_.forget();
        return judge_->removeFolder(path);
    }

    std::unique_ptr<Deleter> worker() override
    {
        TempRoot twin = root_.twin();
        // Without a descriptor of its own (or a usable folder), the twin reaches nothing.
        if (!twin.holds(twin.path()))
            return nullptr;
        return std::make_unique<LinuxDeleteWorker>(std::move(twin), *judge_);
    }

    std::unique_ptr<Deletes> continuedUnder(const DeleteRules &rules) override
    {
        return prepareLinuxDeletes(root_, listings_, std::make_unique<DeleteJudge>(root_, *judge_), rules);
    }

private:
    TempRoot &root_;
    FolderListings &listings_;
    std::unique_ptr<DeleteJudge> judge_;
};

}  // namespace

std::unique_ptr<Deletes> prepareLinuxDeletes(TempRoot &root, FolderListings &listings,
                                             std::unique_ptr<DeleteJudge> judge, const DeleteRules &rules)
{
    listings.forget();
    if (!judge->prepare(rules))
        return nullptr;
    return std::make_unique<LinuxDeletes>(root, listings, std::move(judge));
}

}  // namespace belmarin
