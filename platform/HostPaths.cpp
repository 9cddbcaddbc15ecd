#include "platform/HostPaths.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace platform {

struct HostPaths::Cache {};
HostPaths::HostPaths() : cache_(new Cache) {}
HostPaths::~HostPaths() { delete cache_; }
std::optional<std::string> HostPaths::resolve_existing(std::string_view) { return std::nullopt; }
std::optional<std::string> HostPaths::resolve_for_create(std::string_view) { return std::nullopt; }
void HostPaths::note_created(const std::string&) {}
void HostPaths::note_removed(const std::string&) {}
void HostPaths::forget_all() {}

}  // namespace platform
