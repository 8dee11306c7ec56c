// The deletes of one clean on Linux: a judge of their own below the
// services' temporary folder, and workers that judge beside it.
#pragma once

#include "platform/OsServices.h"
#include "platform/linux/DeleteJudge.h"

#include <memory>

namespace belmarin {

class FolderListings;
class TempRoot;

// The deletes that `judge` makes through `root`, prepared under `rules`;
// null when it could not take a picture of what is in use. Each change
// drops the names `listings` keep. Valid as long as the three are.
std::unique_ptr<Deletes> prepareLinuxDeletes(TempRoot &root, FolderListings &listings,
                                             std::unique_ptr<DeleteJudge> judge, const DeleteRules &rules);

}  // namespace belmarin
