#pragma once
#include <map>
#include <optional>
#include <string>

namespace testsupport {

// Sets or unsets environment variables of this process for one scope (on
// Windows the C runtime's copy included) and restores every one it touched.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  // Sets a variable, or with none removes it.
  void set(const std::string& name, const std::optional<std::string>& value);

 private:
  // The host's way to set or remove one variable.
  static void put(const std::string& name, const std::optional<std::string>& value);
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace testsupport
