// libFuzzer target: the built-in command interpreter on a batch file made
// from the input, in a throwaway directory. The input's bytes choose words
// of the batch language, names of files in the directory and raw text; none
// of them can spell a path outside it ("\", "/", ":" and ".." never occur;
// the environment is emptied), and no file there can be executed, so no
// host program starts. Each run must leave the current directory where it
// was and the interpreter's view of the directory agreeing with the disk.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/batch/BatchInterpreter.h"
#include "platform/host/HostPaths.h"
#include "platform/host/InterruptSignal.h"

namespace {

// Words of the batch language, and the names a batch file here can use.
const char* const WORDS[] = {
    "Echo ", "Echo off", "Echo on", "Echo.", "@", "If ", "Exist ", "Not ", "ERRORLEVEL ", "==", "Goto ", ":",
    "Call ", "Set ", "=", "Shift", "Copy ", "+", "Erase ", "Del ", "Type ", "Ren ", "Cd ", "Md ", "Rd ",
    "For ", "%%a", "%%A", " In (", ") Do ", "Rem ", "Exit", "Path ", "Pause", ">", ">>", "<", "|", "%",
    "%1", "%0", "%2", "%X%", "%Y%", "X", "Y", "\r\n", "\n", " ", "  ", "\x1a", "\"", "*", "?", "*.*", "NUL",
    "CON", "\b", "/A", "/B", "/Y", "1", "0", "255", "LBL", ";", ",", "\t", "%%",
};
const char* const NAMES[] = {
    "A.TXT", "B.PRG", "SUB", "SUB2", "T.BAT", "U.BAT", "U", "TRELK.OUT", "TKDUMM.TK$", "TKDUMMY.TK$",
    "TRELKPER.BAT", "TRELKPER", "NEW.TXT", "C.TXT", "a.txt", "Sub", "EMPTY.DAT",
};
constexpr std::size_t WORD_COUNT = sizeof WORDS / sizeof WORDS[0];
constexpr std::size_t NAME_COUNT = sizeof NAMES / sizeof NAMES[0];

// Bytes that could lead out of the directory become a harmless letter.
char safe(unsigned char c) {
  if (c == '\\' || c == '/' || c == ':' || c == '.') return 'Q';
  return static_cast<char>(c);
}

// The batch file the input stands for.
std::string batch_text(const std::uint8_t* data, std::size_t size) {
  std::string out;
  std::size_t i = 0;
  while (i < size) {
    std::uint8_t b = data[i++];
    switch (b % 4) {
      case 0:
        out += WORDS[(b / 4) % WORD_COUNT];
        break;
      case 1:
        out += WORDS[(64 + b / 4) % WORD_COUNT];
        break;
      case 2:
        out += NAMES[(b / 4) % NAME_COUNT];
        break;
      default: {
        // Raw text, up to 7 bytes; a "." may only stand inside a name.
        std::size_t n = (b / 4) % 8;
        for (; n > 0 && i < size; --n) out.push_back(safe(data[i++]));
        break;
      }
    }
  }
  return out;
}

std::string sandbox;  // the throwaway directory's host path
std::string work;     // sandbox + "/work": the current directory of every run
timer_t watchdog;

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Empties the work directory and lays out the files every run starts with.
void fresh_work_directory() {
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  std::filesystem::create_directories(work + "/SUB", ec);
  write_file(work + "/A.TXT", "alpha\r\n");
  write_file(work + "/B.PRG", "? 'b'\r\n");
  write_file(work + "/SUB/C.TXT", "gamma\r\n");
  write_file(work + "/U.BAT", "Echo U %1 %2\r\nSet Y=%1\r\n");
  write_file(work + "/TKDUMM.TK$", "dummy file\r\n");
  write_file(work + "/EMPTY.DAT", "");
}

std::string current_directory() {
  char here[4096];
  return ::getcwd(here, sizeof here) ? std::string(here) : std::string("?");
}

// What a lookup tells of a name: absent, or its host path and stamp.
std::string view_of(platform::HostPaths& paths, const std::string& name) {
  auto host = paths.resolve_existing(name);
  if (!host) return "absent";
  std::string out = *host;
  if (auto file = paths.resolve_file(name)) {
    auto stamp = paths.stamp(*file);
    if (stamp) out += " " + std::to_string(stamp->date) + "/" + std::to_string(stamp->time);
  }
  return out;
}

[[noreturn]] void violated(const std::string& what) {
  std::fprintf(stderr, "INVARIANT VIOLATED: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/trelk-fuzz-batch-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) violated("no throwaway directory");
  sandbox = pattern;
  work = sandbox + "/work";
  fresh_work_directory();
  if (::chdir(work.c_str()) != 0) violated("cannot enter the work directory");
  // Nothing in the environment may name a place outside, or a program.
  ::clearenv();
  // The keyboard is never there (Pause, the question of Erase *.*); the
  // console output is of no interest.
  std::FILE* in = std::freopen("/dev/null", "r", stdin);
  std::FILE* out = std::freopen("/dev/null", "w", stdout);
  (void)in;
  (void)out;
  // Batch files that double a file in a loop stop at a few megabytes.
  ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit rl = {4u << 20, 4u << 20};
  ::setrlimit(RLIMIT_FSIZE, &rl);
  // A batch file that loops for ever is interrupted, as Ctrl-C would.
  platform::catch_interrupts();
  struct sigevent ev{};
  ev.sigev_notify = SIGEV_SIGNAL;
  ev.sigev_signo = SIGHUP;
  if (::timer_create(CLOCK_MONOTONIC, &ev, &watchdog) != 0) violated("no watchdog timer");
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(sandbox, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  fresh_work_directory();
  write_file(work + "/T.BAT", batch_text(data, size));
  const std::string before = current_directory();

  platform::clear_interrupt();
  struct itimerspec arm{};
  arm.it_value.tv_nsec = 20 * 1000 * 1000;
  ::timer_settime(watchdog, 0, &arm, nullptr);
  platform::HostPaths paths;
  int status = platform::run_builtin_interpreter(paths, "T");
  struct itimerspec disarm{};
  ::timer_settime(watchdog, 0, &disarm, nullptr);
  platform::clear_interrupt();

  if (status < -1 || status > 255) violated("exit status out of range: " + std::to_string(status));
  if (current_directory() != before) violated("current directory not restored: " + current_directory());
  // The interpreter's cached view against a fresh look at the disk.
  platform::HostPaths disk;
  std::vector<std::string> names(NAMES, NAMES + NAME_COUNT);
  for (const auto& e : std::filesystem::recursive_directory_iterator(work))
    names.push_back(std::filesystem::relative(e.path(), work).string());
  for (const std::string& name : names) {
    std::string cached = view_of(paths, name), real = view_of(disk, name);
    if (cached != real) violated("stale view of " + name + ": cached " + cached + ", disk " + real);
  }
  return 0;
}
