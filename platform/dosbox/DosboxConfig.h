#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::batch {

// The settings of a DOSBox configuration file, section by section, in the
// order they were first given; a later value of a setting replaces the earlier.
class DosboxConfig {
 public:
  // TRELK's own: no window, sound or devices, the dynamic core at a fixed
  // 1,000,000 cycles, XMS, EMS and UMBs; DOSBox's captures go to captures_dir.
  static DosboxConfig trelk_defaults(const std::string& captures_dir);

  // Sets one setting (section and name in any letter case).
  void set(std::string_view section, std::string_view name, std::string_view value);
  // Reads a DOSBox configuration file's settings over these. Its [autoexec]
  // lines are left out: TRELK's own start the program. False, with nothing
  // changed, when the file cannot be read.
  bool apply_file(const std::string& host_path);
  // A setting's value, or none.
  std::optional<std::string> get(std::string_view section, std::string_view name) const;
  // The configuration file's text with autoexec as its [autoexec] lines.
  std::string text(std::string_view autoexec) const;

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> settings;
  };
  std::vector<Section> sections_;
};

}  // namespace platform::batch
