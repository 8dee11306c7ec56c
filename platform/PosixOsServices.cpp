#include "platform/PosixOsServices.h"

#include <thread>

namespace belmarin {

// Placeholder until the services are built.
struct PosixOsServices::Impl {};

PosixOsServices::PosixOsServices() : d(std::make_unique<Impl>()) {}
PosixOsServices::~PosixOsServices() = default;
void PosixOsServices::enumerate(std::string_view, std::string_view, std::uint32_t, const EntrySink &) {}
void PosixOsServices::enumerateSubfolders(std::string_view, const NameSink &) {}
void PosixOsServices::prepareDeletes() {}
std::optional<std::uint64_t> PosixOsServices::deleteFile(std::string_view) { return std::nullopt; }
bool PosixOsServices::resetAttributes(std::string_view) { return false; }
bool PosixOsServices::removeFolder(std::string_view) { return false; }
std::string PosixOsServices::tempPath() { return {}; }
void PosixOsServices::pause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace belmarin
