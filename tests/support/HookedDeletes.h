// The real deletes of a clean, with a call made before each file's delete
// and workers given only as the test makes them: a test double sees, slows
// or holds up the deletes of a clean without judging anything itself.
#pragma once

#include "platform/OsServices.h"

#include <functional>
#include <memory>
#include <utility>

namespace belmarin::test {

class HookedDeletes : public Deletes {
public:
    using BeforeDelete = std::function<void()>;
    // A worker made from the real deletes' own; null gives none.
    using WorkerOf = std::function<std::unique_ptr<Deleter>(Deletes &real)>;

    // `real` with the hooks; null when `real` is null, as no picture was taken.
    static std::unique_ptr<Deletes> wrap(std::unique_ptr<Deletes> real, BeforeDelete beforeDelete,
                                         WorkerOf workerOf = {})
    {
        if (!real)
            return nullptr;
        return std::make_unique<HookedDeletes>(std::move(real), std::move(beforeDelete), std::move(workerOf));
    }

    HookedDeletes(std::unique_ptr<Deletes> real, BeforeDelete beforeDelete, WorkerOf workerOf)
        : real_(std::move(real)), beforeDelete_(std::move(beforeDelete)), workerOf_(std::move(workerOf))
    {
    }

    Removal deleteFileIn(std::string_view folder, std::string_view name) override
    {
        beforeDelete_();
        return real_->deleteFileIn(folder, name);
    }
    Removal removeFolder(std::string_view path) override { return real_->removeFolder(path); }
    std::unique_ptr<Deleter> worker() override { return workerOf_ ? workerOf_(*real_) : nullptr; }
    // The deletes that carry the clean on keep the hooks.
    std::unique_ptr<Deletes> continuedUnder(const DeleteRules &rules) override
    {
        return wrap(real_->continuedUnder(rules), beforeDelete_, workerOf_);
    }

private:
    std::unique_ptr<Deletes> real_;
    BeforeDelete beforeDelete_;
    WorkerOf workerOf_;
};

}  // namespace belmarin::test
