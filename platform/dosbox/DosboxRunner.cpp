#include "platform/dosbox/DosboxRunner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/DosPath.h"
#include "platform/host/HostFile.h"
#include "platform/host/HostPaths.h"
#include "platform/host/InterruptSignal.h"
#include "platform/batch/Environment.h"
#include "platform/batch/FilePattern.h"
#include "platform/batch/LineText.h"
#include "platform/batch/Output.h"
#include "platform/batch/ProgramLauncher.h"
#include "platform/batch/ProgramSearch.h"
#include "platform/batch/ProgramWait.h"
#include "platform/dosbox/DosDriveMap.h"
#include "platform/dosbox/DosJob.h"
#include "platform/dosbox/DosLauncher.h"
#include "platform/dosbox/DosboxConfig.h"
#include "platform/dosbox/DosboxProcess.h"
#include "platform/dosbox/DosboxSession.h"
#include "platform/dosbox/FinalScreen.h"
#include "platform/dosbox/ScratchDirectory.h"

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

// Whether a host path is a program file one may start.
bool is_program_file(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> find_dosbox(const Environment& env) {
  auto path = env.get("PATH");
  if (!path) return std::nullopt;
  for (const std::string& dir : path_directories(*path)) {
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir + (dir.back() == '/' ? "" : "/") + "dosbox";
    if (is_program_file(candidate)) return candidate;
  }
  return std::nullopt;
}

// Where the system's packages put DOSBox: one there that PATH does not name
// is installed, only not found, which the message must tell apart.
std::optional<std::string> installed_dosbox() {
  for (const char* place : {"/usr/bin/dosbox", "/usr/games/dosbox", "/usr/local/bin/dosbox", "/snap/bin/dosbox"})
    if (is_program_file(place)) return std::string(place);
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

// The DOS program's environment: COMSPEC, PATH, the interpreter's variables
// without the host's own (TRELK_*, PATH, COMSPEC, PROMPT) and host paths,
// which mean nothing to DOS, and a TEMP and TMP of the run's own.
std::vector<std::pair<std::string, std::string>> dos_environment(const Environment& env, const std::string& dos_path,
                                                                  const std::string& temp) {
  std::vector<std::pair<std::string, std::string>> out = {{"COMSPEC", "Z:\\COMMAND.COM"}, {"PATH", dos_path}};
  for (const auto& [name, value] : env.entries()) {
    std::string upper = dos_upper(name);
    bool host_only = upper.compare(0, 6, "TRELK_") == 0 || (!value.empty() && value[0] == '/') || upper.empty() ||
                     upper == "TEMP" || upper == "TMP";
    for (std::string_view h : HOST_ONLY_VARIABLES) host_only = host_only || upper == h;
    if (host_only) continue;
    bool repeated = false;
    for (const auto& entry : out) repeated = repeated || entry.first == upper;
    if (!repeated) out.emplace_back(upper, value);
  }
  out.emplace_back("TEMP", temp);
  out.emplace_back("TMP", temp);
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

// The host's local date and time as the launcher sets DOS's: "2026 12 31 23 59 58".
std::string clock_text() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%d %d %d %d %d %d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  return text;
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
    at_line_start_ = held_.back() == '\n' || held_.back() == '\r';
    shown_ += held_;
    if (shown_.size() > 2 * SHOWN_KEPT) shown_.erase(0, shown_.size() - SHOWN_KEPT);
    held_ = keep;
  }

  // Starts over (DOSBox is run a second time).
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    held_.clear();
    shown_.clear();
    at_line_start_ = true;
  }

  // The last of what was handed on (at least SHOWN_KEPT bytes of it).
  const std::string& shown() const { return shown_; }
  // Whether what was handed on ends with a line end (or nothing was).
  bool at_line_start() const { return at_line_start_; }

 private:
  // What is kept of the output handed on, to tell which lines of the final screen it showed.
  static constexpr std::size_t SHOWN_KEPT = 64 * 1024;
  std::string path_;
  const Output& out_;
  int fd_ = -1;
  std::string held_;
  std::string shown_;
  bool at_line_start_ = true;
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
  return !elf && !script && !is_windows_program(host_path);
}

std::unique_ptr<DosProgramRunner> make_dos_program_runner() { return std::make_unique<DosboxRunner>(); }

int DosboxRunner::run(HostPaths& paths, const DosProgram& program, const Environment& env, const Output& out,
                      const Output& console, ProgramWait& wait) {
  const std::string shown = upper_name(program.host_path);
  auto dosbox = find_dosbox(env);
  if (!dosbox) {
    // Said on the console: in the line's redirection (TRELK.OUT) nobody would see it.
    if (std::optional<std::string> installed = installed_dosbox())
      console.line(shown + " is a DOS program: running it needs DOSBox, which is installed as " + *installed +
                   " but not found on PATH");
    else
      console.line(shown + " is a DOS program: running it needs DOSBox, which is not installed "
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
  static std::once_flag swept;
  std::call_once(swept, [] { ScratchDirectory::sweep_leftovers(); });
  for (const auto& entry : drives.drives()) {
    if (entry.second.find('"') != std::string::npos) {
      out.line(shown + " not run: DOSBox cannot mount " + entry.second + " (a name with '\"')");
      return 255;
    }
  }

  // The settings, without the scratch directory's name, tell whether a
  // DOSBox kept from an earlier program can run this one.
  DosboxConfig config = DosboxConfig::trelk_defaults("");
  if (auto user = env.get("TRELK_DOSBOX_CONF"); user && !user->empty()) {
    std::string host = user->front() == '/' ? *user : paths.resolve_existing(*user).value_or(*user);
    if (!config.apply_file(host)) {
      out.line(shown + " not run: the DOSBox configuration file " + *user + " (TRELK_DOSBOX_CONF) cannot be read");
      return 255;
    }
  }
  std::string key = config.text("");
  std::unique_ptr<DosboxSession> session = take_session(key, drives);
  if (!session) {
    char letter = 0;
    for (char l = 'Y'; l >= 'A' && letter == 0; --l)
      if (drives.drives().count(l) == 0) letter = l;
    if (letter != 0) session = std::make_unique<DosboxSession>(key, letter, dos_launcher());
  }
  const bool fresh = session && session->process() == nullptr;
  if (!session || !session->ok() || !drives.add_drive_as(session->letter(), session->scratch().path())) {
    out.line(shown + " not run: no room for DOSBox's work files");
    return 255;
  }
  const ScratchDirectory& scratch = session->scratch();
  std::string s{session->letter(), ':', '\\'};

  DosJob job;
  job.environment = dos_environment(env, dos_path_value(paths, drives, command, env), s + "TEMP");
  if (environment_block_size(job) > MAX_ENVIRONMENT_BLOCK) {
    console.line("Out of environment space");
    give_back(std::move(session));
    return 255;
  }
  job.program = command;
  job.tail = tail;
  job.input = s + "IN.TXT";
  // Handle 1 on the console shares the console file with handle 2, so that
  // the two keep the order they were written in.
  if (out.kind() == Output::Kind::File) job.output = s + "OUT.TXT";
  if (out.kind() == Output::Kind::Null) job.output = "NUL";
  job.console = s + "CONSOLE.TXT";
  job.screen = s + "SCREEN.TXT";
  job.status = s + "STATUS.TXT";
  job.result = s + "RC.TXT";
  for (const auto& [letter, host] : drives.drives())
    if (letter != session->letter()) job.rescan.push_back(letter);
  job.current = std::string{drives.current_drive(), ':'} +
                (drives.current_directory().empty() ? "\\" : drives.current_directory());
  job.clock = clock_text();

  for (const char* name : {"CONSOLE.TXT", "OUT.TXT", "SCREEN.TXT", "STATUS.TXT", "RC.TXT"})
    ::unlink(scratch.at(name).c_str());
  std::string conf_path = scratch.at("DOSBOX.CNF");
  DosboxConfig run_config = config;
  run_config.set("dosbox", "captures", scratch.path());
  bool written = (!fresh || write_host_file(conf_path, run_config.text(session->autoexec()))) &&
                 session->map_drives(drives) && copy_input(program.in_fd, scratch.at("IN.TXT"));
  auto post_job = [&] {
    // Written whole under another name first: the launcher never reads half a job.
    return write_host_file(scratch.at("JOB.NEW"), job_file_bytes(job)) &&
           ::rename(scratch.at("JOB.NEW").c_str(), scratch.at("JOB.DAT").c_str()) == 0;
  };
  if (!written || !post_job()) {
    out.line(shown + " not run: no room for DOSBox's work files");
    return 255;
  }

  std::vector<std::string> environment = dosbox_environment(env, scratch.path());
  long limit = timeout_seconds(env);
  OutputRelay out_relay(scratch.at("OUT.TXT"), out);
  OutputRelay console_relay(scratch.at("CONSOLE.TXT"), console);
  auto pump = [&](bool last) {
    if (out.kind() == Output::Kind::File) out_relay.pump(last);
    console_relay.pump(last);
  };
  auto exists = [&](const char* name) { return ::access(scratch.at(name).c_str(), F_OK) == 0; };
  // The launcher writes the exit code in one go and closes the file.
  auto ended = [&] {
    struct stat st{};
    return ::stat(scratch.at("RC.TXT").c_str(), &st) == 0 && st.st_size > 0;
  };
  int result = 255;
  bool keep = false;
  // Everything the other steps share was looked at above: DOSBox runs
  // while they go on.
  wait.unlocked([&] {
    // The logo of a fresh DOSBox is cut short by a signal; should that ever
    // end or freeze DOSBox before the program started, DOSBox is started
    // again with the logo left alone.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (session->process() == nullptr)
        spawner_.run([&] {
          session->set_process(std::make_unique<DosboxProcess>(*dosbox, conf_path, scratch.at("DOSBOX.LOG"),
                                                               environment, attempt == 0));
        });
      else
        session->process()->resume();
      DosboxProcess& dosbox_process = *session->process();
      DosboxProcess::End end = dosbox_process.wait_until(
          std::chrono::seconds(limit), [&] { pump(false); }, [&] { return exists("CONSOLE.TXT"); },
          ended);
      pump(true);
      if (end == DosboxProcess::End::Stuck && fresh) {
        out_relay.reset();
        console_relay.reset();
        session->set_process(nullptr);
        if (!post_job()) break;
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
      if (end != DosboxProcess::End::Done) {
        // Ended before the launcher took the job (a kept DOSBox may also have
        // died while it waited): the program never ran, and gets a new DOSBox.
        if (attempt == 0 && !exists("CONSOLE.TXT")) {
          out_relay.reset();
          console_relay.reset();
          session->set_process(nullptr);
          if (!post_job()) break;
          continue;
        }
        std::string said = last_line(read_host_file(scratch.at("DOSBOX.LOG")).value_or(""));
        out.line(shown + ": DOSBox ended before the program did" + (said.empty() ? "" : " (DOSBox: " + said + ")"));
        break;
      }
      keep = true;
      dosbox_process.pause();
      if (auto screen = read_host_file(scratch.at("SCREEN.TXT")))
        for (const std::string& line : unshown_screen_lines(*screen, console_relay.shown())) {
          if (!console_relay.at_line_start()) console.line("");
          console.line(line);
        }
      std::string status = read_host_file(scratch.at("STATUS.TXT")).value_or("");
      if (status == "K") {
        if (!console_relay.at_line_start()) console.line("");
        console.line("[TRELK] " + shown + " waits for a key; DOS programs run here without a keyboard.");
      } else if (status == "E10") {
        console.line("Out of environment space");
      } else if (status.size() == 3 && status[0] == 'E') {
        out.line(shown + " not run: DOS could not start it (DOS error " + std::to_string(std::atoi(status.c_str() + 1)) +
                 ")");
      } else if (auto code = read_exit_code(scratch.at("RC.TXT"))) {
        result = *code;
      }
      break;
    }
  });
  if (keep) give_back(std::move(session));
  paths.forget_all();
  return result;
}

std::unique_ptr<DosboxSession> DosboxRunner::take_session(const std::string& key, const DosDriveMap& drives) {
  std::unique_ptr<DosboxSession> found;
  std::vector<std::unique_ptr<DosboxSession>> ended;  // let go of outside the lock
  {
    std::lock_guard<std::mutex> held(pool_lock_);
    for (auto it = idle_.begin(); it != idle_.end();) {
      if ((*it)->process() != nullptr && !(*it)->process()->alive()) {
        ended.push_back(std::move(*it));  // it crashed or was killed meanwhile: replaced
        it = idle_.erase(it);
        continue;
      }
      if (!found && (*it)->key() == key && drives.drives().count((*it)->letter()) == 0) {
        found = std::move(*it);
        it = idle_.erase(it);
        continue;
      }
      ++it;
    }
  }
  return found;
}

void DosboxRunner::give_back(std::unique_ptr<DosboxSession> session) {
  std::lock_guard<std::mutex> held(pool_lock_);
  idle_.push_back(std::move(session));
}

DosboxRunner::~DosboxRunner() = default;

}  // namespace platform::batch
