// libFuzzer target: a whole TRELK run on the in-memory platform, from a
// command file made of the input. An input that starts with "@" gives the
// command-line arguments on its first line; a word "#N" there makes the N-th
// platform call fail, as a full disk or a vanished file would. Each run must
// keep every user file as it was, remove its temporaries, release the
// directory, and never start the batch file with a plan the fault damaged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "trelk/driver/RunSequence.h"

namespace {

// The input split into arguments, the fault's call number and the command file.
struct Input {
  std::vector<std::string> args{"trelk"};
  long fail_call = 0;
  std::string command_file;
};

Input parse(const std::uint8_t* data, std::size_t size) {
  Input in;
  std::string text(reinterpret_cast<const char*>(data), size);
  if (!text.empty() && text[0] == '@') {
    std::size_t eol = text.find('\n');
    std::string line = text.substr(1, eol == std::string::npos ? std::string::npos : eol - 1);
    text = eol == std::string::npos ? std::string() : text.substr(eol + 1);
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && line[i] == ' ') ++i;
      std::size_t j = i;
      while (j < line.size() && line[j] != ' ') ++j;
      std::string word = line.substr(i, j - i);
      if (word.size() > 1 && word[0] == '#')
        in.fail_call = std::strtol(word.c_str() + 1, nullptr, 10) % 100000;
      else if (!word.empty() && in.args.size() < 8)
        in.args.push_back(word);
      i = j;
    }
  }
  in.command_file = text;
  return in;
}

// A small project: sources in two places, an object, a library, a header,
// the environment's search paths.
void lay_out(platform::MemoryPlatform& os, const std::string& command_file) {
  os.add_file("TRELK.TKL", command_file);
  os.add_file("MAIN.PRG", "? 'main'\r\n");
  os.tick();
  os.add_file("SRC\\UTIL.PRG", "? 'util'\r\n");
  os.add_file("SRC\\DEFS.CH", "#define X 1\r\n");
  os.add_file("OBJ\\UTIL.OBJ", "object");
  os.tick();
  os.add_file("SRC\\OLD.PRG", "? 'old'\r\n");
  os.add_file("LIB\\TOOLS.LIB", "library");
  os.add_file("NOTES.TXT", "user text\r\n");
  os.add_directory("SRC");
  os.add_directory("OBJ");
  os.add_directory("LIB");
  os.set_env("PRG", "SRC");
  os.set_env("INCLUDE", "SRC");
  os.set_env("LIB", "LIB");
  os.tick();
}

// What a run left and showed.
struct Outcome {
  int status = -1;
  bool ran = false;
  std::string bat, lnk;  // the batch and link files when the interpreter started
  std::string failed_call;
  std::string console;
};

Outcome run(const Input& in, long fail_call, std::map<std::string, std::string>& before,
            std::map<std::string, platform::MemoryPlatform::File>& after, bool& locked) {
  platform::MemoryPlatform os;
  lay_out(os, in.command_file);
  for (const auto& [name, file] : os.files) before[name] = file.contents;
  Outcome out;
  os.on_run = [&out](platform::MemoryPlatform& p) {
    out.ran = true;
    if (auto* f = p.file("TRELKPER.BAT")) out.bat = f->contents;
    if (auto* f = p.file("TRELKPER.LNK")) out.lnk = f->contents;
  };
  os.fail_call = fail_call;
  out.status = trelk::run_trelk(os, in.args);
  out.failed_call = os.failed_call;
  out.console = os.console;
  after = os.files;
  locked = os.directory_locked;
  return out;
}

[[noreturn]] void violated(const std::string& what, const Outcome& o) {
  std::fprintf(stderr, "INVARIANT VIOLATED: %s\nfailed call: %s\nconsole:\n%s\n", what.c_str(),
               o.failed_call.c_str(), o.console.c_str());
  std::abort();
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Every invariant of one run.
void check(const Input& in, const Outcome& o, const std::map<std::string, std::string>& before,
           const std::map<std::string, platform::MemoryPlatform::File>& after, bool locked,
           const Outcome* reference) {
  if (locked) violated("the directory lock was not released", o);
  // 2, a failed build, only where a fault hid the marker source: never success.
  if (o.status != 0 && o.status != 1 && !(o.status == 2 && !o.failed_call.empty()))
    violated("exit status " + std::to_string(o.status), o);
  for (const auto& [name, contents] : before) {
    auto it = after.find(name);
    if (it == after.end()) violated("user file lost: " + name, o);
    if (it->second.contents != contents) violated("user file changed: " + name, o);
  }
  const bool keeps = (in.command_file + " ").find('!') != std::string::npos ||
                     [&] {
                       for (const auto& a : in.args)
                         if (a.find('!') != std::string::npos) return true;
                       return false;
                     }();
  const std::string removal_failed = starts_with(o.failed_call, "remove ") ? o.failed_call.substr(7) : "";
  for (const auto& [name, file] : after) {
    if (before.count(name) != 0 || name == "TRELK.OUT") continue;
    bool inspectable = name == "TRELKPER.BAT" || name == "TRELKPER.LNK" || name == "TRELKPER.TK$";
    if (inspectable && keeps) continue;
    if (name == removal_failed && o.console.find(name) != std::string::npos) continue;  // reported
    // The journal stays to tell that a file left so is TRELK's own.
    const bool record_stays = !removal_failed.empty() && o.console.find(removal_failed) != std::string::npos;
    if (name == "TRELK.JNL" && record_stays) continue;
    // The steps' lines stay with the record, to prove its finished steps.
    if (name == "TRELK.JNS" && record_stays && after.count("TRELK.JNL") != 0) continue;
    violated("left behind: " + name, o);
  }
  if (o.failed_call.empty() || reference == nullptr) return;
  // A lookup that fails is a file that is not there: the plan may differ, safely.
  const bool lookup = starts_with(o.failed_call, "find_first ") || starts_with(o.failed_call, "get_env ");
  if (lookup) return;
  if (o.ran && (o.bat != reference->bat || o.lnk != reference->lnk))
    violated("the batch file ran with files the fault changed", o);
  const bool harmless = starts_with(o.failed_call, "remove ");
  if (!harmless && o.console == reference->console) violated("a failure went unreported", o);
  if (!harmless && o.status == 0 && !o.ran && reference->ran) violated("a failed run reported success", o);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  Input in = parse(data, size);
  std::map<std::string, std::string> before;
  std::map<std::string, platform::MemoryPlatform::File> after;
  bool locked = false;
  Outcome reference = run(in, 0, before, after, locked);
  check(in, reference, before, after, locked, nullptr);
  if (in.fail_call > 0) {
    before.clear();
    Outcome faulty = run(in, in.fail_call, before, after, locked);
    check(in, faulty, before, after, locked, &reference);
  }
  return 0;
}
