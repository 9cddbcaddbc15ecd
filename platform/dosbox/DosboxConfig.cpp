#include "platform/dosbox/DosboxConfig.h"

#include "platform/host/HostFile.h"

namespace platform::batch {

namespace {

std::string_view trimmed(std::string_view s) {
  std::size_t start = s.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  std::size_t end = s.find_last_not_of(" \t\r");
  return s.substr(start, end - start + 1);
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

DosboxConfig DosboxConfig::trelk_defaults(const std::string& captures_dir) {
  DosboxConfig c;
  const char* const settings[][3] = {
      {"sdl", "fullscreen", "false"},     {"sdl", "output", "surface"},     {"sdl", "autolock", "false"},
      {"sdl", "waitonerror", "false"},    {"dosbox", "machine", "svga_s3"}, {"dosbox", "memsize", "16"},
      {"render", "frameskip", "0"},       {"render", "aspect", "false"},    {"render", "scaler", "none"},
      {"cpu", "core", "dynamic"},         {"cpu", "cputype", "auto"},       {"cpu", "cycles", "fixed 1000000"},
      {"mixer", "nosound", "true"},       {"midi", "mpu401", "none"},       {"midi", "mididevice", "none"},
      {"sblaster", "sbtype", "none"},     {"sblaster", "oplmode", "none"},  {"gus", "gus", "false"},
      {"speaker", "pcspeaker", "false"},  {"speaker", "tandy", "off"},      {"speaker", "disney", "false"},
      {"joystick", "joysticktype", "none"}, {"serial", "serial1", "disabled"}, {"serial", "serial2", "disabled"},
      {"serial", "serial3", "disabled"},  {"serial", "serial4", "disabled"}, {"dos", "xms", "true"},
      {"dos", "ems", "true"},             {"dos", "umb", "true"},           {"dos", "keyboardlayout", "none"},
      {"ipx", "ipx", "false"},
  };
  for (const auto& s : settings) c.set(s[0], s[1], s[2]);
  c.set("dosbox", "captures", captures_dir);
  return c;
}

void DosboxConfig::set(std::string_view section, std::string_view name, std::string_view value) {
  std::string sec = lower(section), key = lower(name);
  Section* found = nullptr;
  for (Section& s : sections_)
    if (s.name == sec) found = &s;
  if (!found) found = &sections_.emplace_back(Section{sec, {}});
  for (auto& [k, v] : found->settings)
    if (k == key) {
      v = std::string(value);
      return;
    }
  found->settings.emplace_back(key, std::string(value));
}

bool DosboxConfig::apply_file(const std::string& host_path) {
  auto text = read_host_file(host_path);
  if (!text) return false;
  std::string section;
  std::string_view rest = *text;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = trimmed(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = lower(trimmed(line.substr(1, line.size() - 2)));
      continue;
    }
    std::size_t eq = line.find('=');
    if (section.empty() || section == "autoexec" || eq == std::string_view::npos) continue;
    std::string_view key = trimmed(line.substr(0, eq));
    if (!key.empty()) set(section, key, trimmed(line.substr(eq + 1)));
  }
  return true;
}

std::optional<std::string> DosboxConfig::get(std::string_view section, std::string_view name) const {
  std::string sec = lower(section), key = lower(name);
  for (const Section& s : sections_)
    if (s.name == sec)
      for (const auto& [k, v] : s.settings)
        if (k == key) return v;
  return std::nullopt;
}

std::string DosboxConfig::text(std::string_view autoexec) const {
  std::string out;
  for (const Section& s : sections_) {
    out += "[" + s.name + "]\n";
    for (const auto& [k, v] : s.settings) out += k + "=" + v + "\n";
  }
  out += "[autoexec]\n";
  out += autoexec;
  return out;
}

}  // namespace platform::batch
