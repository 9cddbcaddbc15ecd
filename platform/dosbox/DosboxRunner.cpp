#include "platform/dosbox/DosboxRunner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/DosPath.h"
#include "platform/host/HostFile.h"
#include "platform/host/HostPaths.h"
#include "platform/host/InterruptSignal.h"
#include "platform/dosbox/DosDriveMap.h"
#include "platform/dosbox/DosboxProcess.h"
#include "platform/batch/Environment.h"
#include "platform/dosbox/ExitCodeHelper.h"
#include "platform/batch/FilePattern.h"
#include "platform/batch/LineText.h"
#include "platform/batch/Output.h"
#include "platform/batch/ProgramSearch.h"

namespace platform::batch {

namespace {

// The time limit of one program when TRELK_DOS_TIMEOUT does not set one.
constexpr long DEFAULT_TIMEOUT_SECONDS = 600;
// Longer limits are taken as this one (a year), which no clock arithmetic overflows.
constexpr long MAX_TIMEOUT_SECONDS = 365L * 24 * 3600;
// DOS hands a program at most this much command tail (127 bytes with the CR).
constexpr std::size_t MAX_TAIL = 126;
// The longest PATH handed to a DOS program (COMMAND.COM's line limit).
constexpr std::size_t MAX_PATH_VALUE = 122;

// The variables that belong to the host, or that DOSBox sets up itself;
// they are not handed to the DOS program.
constexpr std::string_view HOST_ONLY_VARIABLES[] = {"PATH", "COMSPEC", "PROMPT"};

bool write_host_file(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = write_host_fd(fd, bytes);
  return ::close(fd) == 0 && ok;
}

std::optional<std::string> find_dosbox(const Environment& env) {
  auto path = env.get("PATH");
  if (!path) return std::nullopt;
  for (const std::string& dir : path_directories(*path)) {
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir + (dir.back() == '/' ? "" : "/") + "dosbox";
    struct stat st{};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

long timeout_seconds(const Environment& env) {
  auto text = env.get("TRELK_DOS_TIMEOUT");
  if (!text || text->empty()) return DEFAULT_TIMEOUT_SECONDS;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text->c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value <= 0) return DEFAULT_TIMEOUT_SECONDS;
  return value < MAX_TIMEOUT_SECONDS ? value : MAX_TIMEOUT_SECONDS;
}

// A directory of our own for one run, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/trelk-dos-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string at(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// DOSBox's own environment: the interpreter's, without a window or sound,
// and with a home of its own, so that it reads and writes nothing of the user's.
std::vector<std::string> dosbox_environment(const Environment& env, const std::string& home) {
  const std::string ours[] = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + home};
  std::vector<std::string> out;
  for (const std::string& entry : env.to_strings()) {
    bool replaced = false;
    for (const std::string& o : ours) replaced = replaced || entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
    if (!replaced) out.push_back(entry);
  }
  for (const std::string& o : ours) out.push_back(o);
  return out;
}

// A line of DOSBox's autoexec is a batch line: percent signs are doubled.
std::string batch_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '%') out.push_back('%');
    out.push_back(c);
  }
  return out;
}

std::string upper_name(const std::string& host_path) {
  return dos_upper(host_path.substr(host_path.find_last_of('/') + 1));
}

std::string parent_of(const std::string& host_path) {
  std::size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host_path.substr(0, slash);
}

std::optional<std::string> real_path(const std::string& host_path) {
  char buf[PATH_MAX];
  if (::realpath(host_path.c_str(), buf) == nullptr) return std::nullopt;
  return std::string(buf);
}

// Whether DOS reaches the same host file or directory under a name as TRELK does.
bool same_for_dos(const DosDriveMap& drives, std::string_view name, const std::string& host) {
  auto ours = real_path(host);
  auto dos = drives.dos_resolve(name);
  return ours && dos && *ours == *dos;
}

// The first name on a command tail that TRELK finds on the host but DOS
// would not find under that name (or would find as another file). Names
// are the words and the parts of words between ",", "+" and ";" (as linkers
// take them), without a leading "@"; switches ("/X", "-X") are not names.
std::optional<std::string> name_unseen_by_dos(HostPaths& paths, const DosDriveMap& drives, std::string_view tail) {
  for (const std::string& word : split_words(tail)) {
    std::size_t start = 0;
    while (start <= word.size()) {
      std::size_t end = word.find_first_of(",+;", start);
      if (end == std::string::npos) end = word.size();
      std::string_view name = std::string_view(word).substr(start, end - start);
      start = end + 1;
      if (!name.empty() && name[0] == '@') name.remove_prefix(1);
      if (name.empty() || name[0] == '/' || name[0] == '-') continue;
      if (auto host = paths.resolve_existing(name)) {
        if (!same_for_dos(drives, name, *host)) return std::string(name);
        continue;
      }
      // A file still to be made: its directory must be the one DOS reaches.
      PatternParts parts = split_pattern(name);
      if (parts.directory.empty() || parts.name.empty()) continue;
      std::string dir = without_trailing_separators(parts.directory);
      if (auto host_dir = resolve_directory(paths, parts.directory))
        if (!same_for_dos(drives, dir, *host_dir)) return std::string(name);
    }
  }
  return std::nullopt;
}

// The DOS program's environment: the interpreter's variables as SET lines,
// leaving out the host's own (PATH, TRELK_*) and host paths, which mean
// nothing to DOS.
std::string set_lines(const Environment& env) {
  std::string out;
  for (const auto& [name, value] : env.entries()) {
    std::string upper = dos_upper(name);
    bool host_only = upper.compare(0, 6, "TRELK_") == 0 || (!value.empty() && value[0] == '/');
    for (std::string_view h : HOST_ONLY_VARIABLES) host_only = host_only || upper == h;
    bool plain = !upper.empty() && upper.size() + value.size() < 120;
    for (char c : upper) plain = plain && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
    for (char c : value) plain = plain && static_cast<unsigned char>(c) >= 0x20 && c != '|' && c != '<' && c != '>';
    if (host_only || !plain) continue;
    // The batch line halves the percent signs once, and DOSBox's Set
    // expands what it is given once more.
    out += "set " + upper + "=" + batch_text(batch_text(value)) + "\n";
  }
  return out;
}

// The DOS program's PATH: its own directory, then every directory of the
// interpreter's PATH (written either way) that one of its drives reaches, so
// that a compiler finds the passes and tools it starts itself.
std::string dos_path_value(HostPaths& paths, const DosDriveMap& drives, const std::string& program_dos_name,
                           const Environment& env) {
  std::vector<std::string> dirs;
  dirs.push_back(program_dos_name.substr(0, program_dos_name.find_last_of('\\') + 1));
  if (dirs.back().size() > 3) dirs.back().pop_back();  // "C:\BIN", but "C:\"
  if (auto path = env.get("PATH")) {
    for (const std::string& entry : path_directories(*path)) {
      auto host = paths.resolve_existing(entry);
      if (!host || !is_directory(*host)) continue;
      auto name = drives.dos_name(*host);
      if (!name) continue;
      bool seen = false;
      for (const std::string& d : dirs) seen = seen || d == *name;
      if (!seen) dirs.push_back(*name);
    }
  }
  std::string value;
  for (const std::string& d : dirs) {
    if (value.size() + d.size() + 1 > MAX_PATH_VALUE) break;
    if (!value.empty()) value.push_back(';');
    value += d;
  }
  return value;
}

std::string dosbox_config(const DosDriveMap& drives, char scratch, const std::string& scratch_host,
                          const Environment& env, const std::string& dos_path, const std::string& command) {
  std::string s(1, scratch);
  std::string conf =
      "[sdl]\nfullscreen=false\noutput=surface\nautolock=false\nwaitonerror=false\n"
      "[dosbox]\nmachine=svga_s3\nmemsize=16\ncaptures=" + scratch_host + "\n"
      "[render]\nframeskip=0\naspect=false\nscaler=none\n"
      "[cpu]\ncore=auto\ncputype=auto\ncycles=fixed 100000\n"
      "[mixer]\nnosound=true\n"
      "[midi]\nmpu401=none\nmididevice=none\n"
      "[sblaster]\nsbtype=none\noplmode=none\n"
      "[gus]\ngus=false\n"
      "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
      "[joystick]\njoysticktype=none\n"
      "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
      "[dos]\nxms=true\nems=true\numb=true\nkeyboardlayout=none\n"
      "[ipx]\nipx=false\n"
      "[autoexec]\n@echo off\n";
  for (const auto& [letter, host] : drives.drives())
    conf += "mount " + std::string(1, letter) + " \"" + batch_text(host) + "\" >NUL\n";
  conf += set_lines(env);
  conf += "set PATH=" + batch_text(batch_text(dos_path)) + "\n";
  conf += s + ":\\EXITCODE.COM " + s + ":\\GO.TXT\n";
  conf += std::string(1, drives.current_drive()) + ":\n";
  if (!drives.current_directory().empty()) conf += "cd " + drives.current_directory() + "\n";
  conf += command + " <" + s + ":\\IN.TXT >" + s + ":\\OUT.TXT\n";
  conf += s + ":\\EXITCODE.COM " + s + ":\\RC.TXT\n";
  conf += "exit\n";
  return conf;
}

// Hands the program's output on while it runs: new bytes of the output file
// go to the line's output as they come (a CR at a chunk's end waits for
// what follows it, so that CR LF stays one line end on the console).
class OutputRelay {
 public:
  OutputRelay(std::string path, const Output& out) : path_(std::move(path)), out_(out) {}
  ~OutputRelay() {
    if (fd_ >= 0) ::close(fd_);
  }
  OutputRelay(const OutputRelay&) = delete;
  OutputRelay& operator=(const OutputRelay&) = delete;

  void pump(bool last) {
    if (fd_ < 0) fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0) {
      char buf[8192];
      ssize_t got;
      while ((got = ::read(fd_, buf, sizeof buf)) > 0) held_.append(buf, static_cast<std::size_t>(got));
    }
    if (held_.empty()) return;
    std::string keep;
    if (!last && held_.back() == '\r') {
      keep = "\r";
      held_.pop_back();
    }
    if (out_.kind() != Output::Kind::Null) out_.bytes(held_);
    held_ = keep;
  }

  // Starts over (DOSBox is run a second time).
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    held_.clear();
  }

 private:
  std::string path_;
  const Output& out_;
  int fd_ = -1;
  std::string held_;
};

std::optional<int> read_exit_code(const std::string& path) {
  auto text = read_host_file(path);
  if (!text || text->empty() || text->size() > 3) return std::nullopt;
  int value = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 255) return std::nullopt;
  return value;
}

// The last line of a text that is not blank, without its line end.
std::string last_line(const std::string& text) {
  std::size_t end = text.find_last_not_of(" \t\r\n");
  if (end == std::string::npos) return "";
  std::size_t start = text.find_last_of("\r\n", end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
}

bool copy_input(int in_fd, const std::string& path) {
  std::string data;
  if (in_fd >= 0) {
    char buf[8192];
    ssize_t got;
    while ((got = ::read(in_fd, buf, sizeof buf)) > 0) data.append(buf, static_cast<std::size_t>(got));
    if (got < 0) return false;
  }
  return write_host_file(path, data);
}

}  // namespace

bool is_dos_program(const std::string& host_path) {
  std::string ext = dos_upper(split_path(host_path).extension);
  if (ext != ".COM" && ext != ".EXE") return false;
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char head[4] = {};
  ssize_t got = ::read(fd, head, sizeof head);
  ::close(fd);
  bool elf = got == 4 && std::string_view(head, 4) == "\x7f" "ELF";
  bool script = got >= 2 && head[0] == '#' && head[1] == '!';
  return !elf && !script;
}

std::unique_ptr<DosProgramRunner> make_dos_program_runner() { return std::make_unique<DosboxRunner>(); }

int DosboxRunner::run(HostPaths& paths, const DosProgram& program, const Environment& env, const Output& out) {
  const std::string shown = upper_name(program.host_path);
  auto dosbox = find_dosbox(env);
  if (!dosbox) {
    out.line(shown + " is a DOS program: running it needs DOSBox, which is not installed "
                     "(Debian and Ubuntu: sudo apt-get install dosbox)");
    return 255;
  }
  std::string tail = program.tail;
  while (!tail.empty() && is_blank(tail.back())) tail.pop_back();
  if (tail.size() > MAX_TAIL) {
    out.line(shown + " not run: its command line is longer than the " + std::to_string(MAX_TAIL) +
             " characters DOS hands a program");
    return 255;
  }
  if (tail.find('|') != std::string::npos) {
    out.line(shown + " not run: pipes (|) are not supported");
    return 255;
  }

  DosDriveMap drives = DosDriveMap::for_current_directory();
  if (drives.current_drive() == 0) {
    out.line(shown + " not run: the current directory cannot be given a drive letter");
    return 255;
  }
  std::string command;
  if (auto name = drives.dos_name(program.host_path)) {
    command = *name;
  } else {
    std::string dir = parent_of(program.host_path);
    std::string file = program.host_path.substr(program.host_path.find_last_of('/') + 1);
    char letter = is_dos_visible(dir, file) ? drives.add_drive(dir) : 0;
    if (letter == 0) {
      out.line(shown + " not run: DOS cannot see the program under its name " + program.host_path +
               " (a long name, or two names that differ only in letter case)");
      return 255;
    }
    command = std::string{letter, ':', '\\'} + dos_upper(file);
  }
  if (auto unseen = name_unseen_by_dos(paths, drives, tail)) {
    out.line(shown + " not run: DOS cannot see " + *unseen +
             " under that name (a long name, or two names that differ only in letter case, or outside"
             " the drives DOS is given)");
    return 255;
  }

  if (interrupt_signal() != 0) return 255;  // the run is stopping: start nothing more
  ScratchDir scratch;
  char scratch_drive = scratch.path().empty() ? 0 : drives.add_drive(scratch.path());
  if (scratch_drive == 0 || !write_host_file(scratch.at("EXITCODE.COM"), exit_code_helper()) ||
      !copy_input(program.in_fd, scratch.at("IN.TXT"))) {
    out.line(shown + " not run: no room for DOSBox's work files");
    return 255;
  }
  for (const auto& entry : drives.drives()) {
    if (entry.second.find('"') != std::string::npos) {
      out.line(shown + " not run: DOSBox cannot mount " + entry.second + " (a name with '\"')");
      return 255;
    }
  }
  std::string conf_path = scratch.at("DOSBOX.CNF");
  std::string dos_path = dos_path_value(paths, drives, command, env);
  if (!write_host_file(conf_path, dosbox_config(drives, scratch_drive, scratch.path(), env, dos_path,
                                                 batch_text(command + tail)))) {
    out.line(shown + " not run: no room for DOSBox's work files");
    return 255;
  }

  std::vector<std::string> environment = dosbox_environment(env, scratch.path());

  long limit = timeout_seconds(env);
  OutputRelay relay(scratch.at("OUT.TXT"), out);
  int result = 255;
  // The logo is cut short by a signal; should that ever end or freeze
  // DOSBox before the program started, DOSBox is run again with the logo
  // left alone.
  for (bool skip_logo : {true, false}) {
    DosboxProcess dosbox_process(*dosbox, conf_path, scratch.at("DOSBOX.LOG"), environment, skip_logo);
    DosboxProcess::End end = dosbox_process.wait(
        std::chrono::seconds(limit), [&] { relay.pump(false); },
        [&] { return ::access(scratch.at("GO.TXT").c_str(), F_OK) == 0; });
    relay.pump(true);
    if (end == DosboxProcess::End::Stuck) {
      relay.reset();
      continue;
    }
    if (end == DosboxProcess::End::NotStarted) {
      out.line(shown + " not run: DOSBox (" + *dosbox + ") could not be started");
      break;
    }
    if (end == DosboxProcess::End::Interrupted) break;
    if (end == DosboxProcess::End::TimedOut) {
      out.line(shown + " did not end within " + std::to_string(limit) +
               " seconds (TRELK_DOS_TIMEOUT) and was stopped");
      break;
    }
    if (auto code = read_exit_code(scratch.at("RC.TXT"))) {
      result = *code;
      break;
    }
    if (skip_logo && !read_host_file(scratch.at("GO.TXT"))) {
      relay.reset();
      continue;
    }
    std::string said = last_line(read_host_file(scratch.at("DOSBOX.LOG")).value_or(""));
    out.line(shown + ": DOSBox ended before the program did" + (said.empty() ? "" : " (DOSBox: " + said + ")"));
    break;
  }
  paths.forget_all();
  return result;
}

}  // namespace platform::batch
