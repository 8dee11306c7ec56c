#include "platform/win32/Win32FolderChanges.h"

#include <algorithm>

namespace belmarin {

void FolderChanges::noteBefore(HANDLE folder)
{
    const auto facts = factsOf(folder);
    if (!facts)
        return;
    const Before now{facts->changed.newest(), facts->created, std::nullopt};
    const auto [before, first] = folders_.try_emplace(facts->identity, now);
    if (first)
        return;
    // Another folder under the same id, or a change since the clean's own
    // that was someone else's: that change counts from now on.
    if (before->second.created != facts->created)
        before->second = now;
    else if (before->second.ownChange != facts->changed)
        before->second.changed = std::max(before->second.changed, now.changed);
}

void FolderChanges::noteAfter(HANDLE folder)
{
    const auto facts = factsOf(folder);
    if (!facts)
        return;
    if (const auto before = folders_.find(facts->identity); before != folders_.end())
        before->second.ownChange = facts->changed;
}

std::uint64_t FolderChanges::lastChange(const EntryFacts &facts) const
{
    const auto before = folders_.find(facts.identity);
    if (before != folders_.end() && before->second.created == facts.created &&
        before->second.ownChange == facts.changed)
        return before->second.changed;
    return facts.changed.newest();
}

}  // namespace belmarin
