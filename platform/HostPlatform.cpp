#include "platform/HostPlatform.h"

#include "platform/HostPaths.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace platform {

HostPlatform::HostPlatform() : paths_(std::make_unique<HostPaths>()) {}
HostPlatform::~HostPlatform() = default;
std::unique_ptr<TextReader> HostPlatform::open_read(std::string_view) { return nullptr; }
std::unique_ptr<TextWriter> HostPlatform::create(std::string_view) { return nullptr; }
std::optional<FileStamp> HostPlatform::find_first(std::string_view) { return std::nullopt; }
bool HostPlatform::remove(std::string_view) { return false; }
bool HostPlatform::rename(std::string_view, std::string_view) { return false; }
std::optional<std::string> HostPlatform::get_env(std::string_view) { return std::nullopt; }
int HostPlatform::run_interpreter(std::string_view) { return -1; }
void HostPlatform::print(std::string_view) {}

}  // namespace platform
