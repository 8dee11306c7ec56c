#include "platform/SystemServices.h"

#include "platform/posix/PosixOsServices.h"

namespace belmarin {

std::unique_ptr<OsServices> makeSystemServices() { return std::make_unique<PosixOsServices>(); }

}  // namespace belmarin
