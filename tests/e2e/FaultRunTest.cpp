// The built trelk under the faults of a user's machine, with real processes:
// an interrupt while a compiler writes its object, a second run in the same
// directory, symbolic links under TRELK's own names.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/E2eHarness.h"

namespace {

namespace fs = trelk_e2e::fs;
using trelk_e2e::RunResult;
using trelk_e2e::Scratch;
using Names = std::vector<std::string>;

// "Clipper NAME -m [-oDIR]": writes DIR/NAME.OBJ. The source named by
// SLOW_NAME is written half and its pid left in $TRELK_KEEP_DIR/compiler.pid;
// then it is finished after SLOW_SECONDS seconds, or, without them, never:
// the process becomes a plain sleep (a shell would hold back an interrupt
// that came between two of its commands), which only a signal ends.
const char* const STAND_IN_CLIPPER =
    "#!/bin/sh\n"
    "name=\"$1\"; out=.\n"
    "for a in \"$@\"; do case \"$a\" in -o*) out=\"${a#-o}\";; esac; done\n"
    "echo \"compiled $name\"\n"
    "if [ \"$name\" = \"${SLOW_NAME:-}\" ]; then\n"
    "  printf 'half' > \"$out/$name.OBJ\"\n"
    "  echo $$ > \"$TRELK_KEEP_DIR/compiler.pid.tmp\"\n"
    "  mv \"$TRELK_KEEP_DIR/compiler.pid.tmp\" \"$TRELK_KEEP_DIR/compiler.pid\"\n"
    "  [ -n \"${SLOW_SECONDS:-}\" ] || exec sleep 30\n"
    "  sleep \"$SLOW_SECONDS\"\n"
    "fi\n"
    "printf 'whole object' > \"$out/$name.OBJ\"\n";

// "PLINK86 @TRELKPER.LNK": keeps the link file it was given.
const char* const STAND_IN_PLINK86 =
    "#!/bin/sh\n"
    "cp \"${1#@}\" \"$TRELK_KEEP_DIR/linked.lnk\"\n"
    "echo linked\n";

// A COMSPEC interpreter that compiles both sources itself, as COMMAND.COM
// running the batch file would: the compiler is its child, in its group.
const char* const STAND_IN_COMSPEC =
    "#!/bin/sh\n"
    "Clipper FIRST -m -oOBJ >> TRELK.OUT\n"
    "Clipper MAIN -m -oOBJ >> TRELK.OUT\n";

struct Project : Scratch {
  Project() {
    for (const auto& [name, script] : {std::pair{"Clipper", STAND_IN_CLIPPER}, std::pair{"PLINK86", STAND_IN_PLINK86},
                                       std::pair{"comspec.sh", STAND_IN_COMSPEC}}) {
      const fs::path path = root / "bin" / name;
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << script;
      fs::permissions(path, fs::perms::owner_all);
    }
    env.erase("COMSPEC");  // the built-in interpreter, unless a test names one
    env["PATH"] = (root / "bin").string() + ":/usr/bin:/bin";
    write_text("PROJ.TKL", "LINKER PLINK86 @$F$\nOBJDIR OBJ\nFILE FIRST,MAIN\n");
    write("FIRST.PRG", "first\n");
    write("MAIN.PRG", "main\n");
    fs::create_directories(work / "OBJ");
    set_age("FIRST.PRG", 60);
    set_age("MAIN.PRG", 60);
  }

  // Starts trelk without waiting; its standard output goes to root/out.
  pid_t start(const std::vector<std::string>& arguments, const std::string& out_name = "out") const {
    std::vector<std::string> arg_texts{TRELK_EXE};
    arg_texts.insert(arg_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env_texts;
    for (const auto& [name, value] : env) env_texts.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (auto& text : arg_texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    for (auto& text : env_texts) envp.push_back(text.data());
    envp.push_back(nullptr);
    const std::string work_dir = work.string();
    const std::string out_path = (root / out_name).string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      int in = ::open("/dev/null", O_RDONLY);
      int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || ::chdir(work_dir.c_str()) != 0) ::_exit(126);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::alarm(60);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    return pid;
  }

  // Waits for a started run (killed after `seconds`): its status and output.
  RunResult finish(pid_t pid, int seconds = 20, const std::string& out_name = "out") const {
    RunResult r;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        r.status = -1;
        r.out = trelk_e2e::read_host_file(root / out_name).value_or("");
        return r;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = trelk_e2e::read_host_file(root / out_name).value_or("");
    return r;
  }

  // Waits until a file exists; false after ten seconds.
  bool wait_for(const fs::path& path) const {
    for (int i = 0; i < 1000; ++i) {
      if (fs::exists(path)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Waits until the stand-in compiler that was left waiting is the plain
  // sleep it turns into; false after ten seconds.
  bool compiler_sleeping() const {
    if (!wait_for(keep / "compiler.pid")) return false;
    const std::string pid = trelk_e2e::read_host_file(keep / "compiler.pid").value_or("0\n");
    const fs::path comm = "/proc/" + pid.substr(0, pid.find('\n')) + "/comm";
    for (int i = 0; i < 1000; ++i) {
      if (trelk_e2e::read_host_file(comm).value_or("") == "sleep\n") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The stand-in compiler that was left waiting, by its pid; gone once it
  // ended (a zombie nobody reaps in a container has ended too).
  bool compiler_gone() const {
    const int pid = std::atoi(kept("compiler.pid").value_or("0").c_str());
    if (pid <= 0) return false;
    for (int i = 0; i < 300; ++i) {
      std::string stat = trelk_e2e::read_host_file("/proc/" + std::to_string(pid) + "/stat").value_or("");
      std::size_t paren = stat.rfind(')');
      if (::kill(pid, 0) != 0 || (paren != std::string::npos && stat.compare(paren + 2, 1, "Z") == 0)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);  // nothing outlives the test
    return false;
  }
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// An interrupt sent to trelk alone while the second compile step writes its
// object: the compiler gets the signal, nothing of trelk's own stays, and
// trelk ends with 128 + the signal. The built-in interpreter tells which
// step was cut short: its half object goes and is said, the finished one
// stays, and the next run compiles the interrupted source alone. A COMSPEC
// interpreter tells nothing: no object is removed, none is trusted (the
// journal stays), and the next run compiles both sources again.
TEST(FaultRun, AnInterruptRemovesExactlyWhatItCutShort) {
  struct Case {
    const char* label;
    int sig;
    bool comspec;
  };
  for (const Case& c : {Case{"SIGINT, built-in", SIGINT, false}, Case{"SIGTERM, built-in", SIGTERM, false},
                        Case{"SIGHUP, built-in", SIGHUP, false}, Case{"SIGTERM, COMSPEC", SIGTERM, true},
                        Case{"SIGINT, COMSPEC", SIGINT, true}}) {
    SCOPED_TRACE(c.label);
    Project p;
    p.env["SLOW_NAME"] = "MAIN";
    if (c.comspec) p.env["COMSPEC"] = (p.root / "bin/comspec.sh").string();
    const pid_t trelk = p.start({"PROJ"});
    if (!p.compiler_sleeping()) {
      ::kill(trelk, SIGKILL);
      p.finish(trelk);
      p.compiler_gone();
      FAIL() << "the compiler did not start";
    }
    ASSERT_EQ(p.read("OBJ/MAIN.OBJ").value_or(""), "half");
    ::kill(trelk, c.sig);
    const RunResult r = p.finish(trelk);
    EXPECT_EQ(r.status, 128 + c.sig) << r.out;
    EXPECT_TRUE(p.compiler_gone());
    EXPECT_EQ(p.read("OBJ/FIRST.OBJ").value_or(""), "whole object");
    EXPECT_TRUE(contains(r.out, "[TRELK] Interrupted; the temporary files are removed.")) << r.out;
    if (c.comspec) {
      EXPECT_TRUE(contains(r.out, "[TRELK] The objects of the interrupted run are not trusted")) << r.out;
      EXPECT_FALSE(contains(r.out, "Removed ")) << r.out;
      EXPECT_EQ(p.files(), (Names{"FIRST.PRG", "MAIN.PRG", "OBJ/FIRST.OBJ", "OBJ/MAIN.OBJ", "PROJ.TKL", "TRELK.JNL",
                                  "TRELK.OUT"}));
    } else {
      EXPECT_TRUE(contains(r.out, "[TRELK] Removed OBJ\\MAIN.OBJ: its compile step was interrupted.")) << r.out;
      EXPECT_FALSE(contains(r.out, "Removed OBJ\\FIRST.OBJ")) << r.out;
      EXPECT_EQ(p.files(), (Names{"FIRST.PRG", "MAIN.PRG", "OBJ/FIRST.OBJ", "PROJ.TKL", "TRELK.OUT"}));
    }
    EXPECT_FALSE(p.kept("linked.lnk")) << "the link must not run";

    p.env.erase("SLOW_NAME");
    p.env.erase("COMSPEC");
    const RunResult next = p.run({"PROJ"});
    EXPECT_EQ(next.status, 0);
    EXPECT_TRUE(contains(next.out, "Compiling: MAIN.PRG")) << next.out;
    EXPECT_EQ(contains(next.out, "Compiling: FIRST.PRG"), c.comspec) << next.out;
    EXPECT_FALSE(contains(next.out, "ERRORS FOUND")) << next.out;
    EXPECT_EQ(p.read("OBJ/MAIN.OBJ").value_or(""), "whole object");
    EXPECT_FALSE(p.exists("TRELK.JNL"));
  }
}

// A second run while the first is busy waits a little, then says so and
// touches nothing; the first run links with its own link file.
TEST(FaultRun, ASecondRunInTheDirectoryWaitsThenRefusesAndTouchesNothing) {
  Project p;
  p.env["SLOW_NAME"] = "MAIN";
  p.env["SLOW_SECONDS"] = "6";  // long enough for the second run to give up, also on a busy machine
  const pid_t first = p.start({"PROJ"});
  ASSERT_TRUE(p.wait_for(p.keep / "compiler.pid"));
  const auto started = std::chrono::steady_clock::now();
  const pid_t second = p.start({"PROJ", "/C"}, "out2");
  const RunResult refused = p.finish(second, 20, "out2");
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(contains(refused.out, "[TRELK] Another TRELK run is active in this directory; nothing was done."))
      << refused.out;
  EXPECT_GE(waited, std::chrono::milliseconds(1500));
  EXPECT_LT(waited, std::chrono::milliseconds(5500));

  const RunResult r = p.finish(first);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(p.kept("linked.lnk").value_or(""), trelk_e2e::crlf("FILE OBJ\\FIRST.OBJ\nFILE OBJ\\MAIN.OBJ\n"));
  EXPECT_TRUE(contains(p.read("TRELK.OUT").value_or(""), "compiled FIRST")) << "the second run removed TRELK.OUT";
  EXPECT_EQ(p.files(), (Names{"FIRST.PRG", "MAIN.PRG", "OBJ/FIRST.OBJ", "OBJ/MAIN.OBJ", "PROJ.TKL", "TRELK.OUT"}));
  EXPECT_TRUE(p.compiler_gone());
}

// Every name TRELK writes, planted as a link to a file outside and as a
// dangling link: the build works and nothing outside is written or made.
TEST(FaultRun, LinksUnderOwnNamesAreNeverWrittenThrough) {
  Project p;
  fs::create_directories(p.root / "outside");
  std::ofstream(p.root / "outside/victim") << "precious";
  // Name, and whether its link dangles. (GROUP.CLP, the CLP sequence's
  // file, is replaced by rename, which never follows a link either.)
  const std::pair<const char*, bool> links[] = {
      {"TRELKPER.BAT", false}, {"TRELKPER.LNK", true}, {"TRELKPER.TK$", false}, {"TRELKPER.CLP", true},
      {"TKDUMM.TK$", false},   {"TKDUMMY.TK$", true},  {"TRELK.OUT", true},     {"GROUP.CLP", false}};
  for (const auto& [name, dangling] : links)
    fs::create_symlink(dangling ? p.root / ("outside/made-" + std::string(name)) : p.root / "outside/victim",
                       p.work / name);
  p.write_text("PROJ.TKL", "LINKER PLINK86 @$F$\nOBJDIR OBJ\nFILE FIRST\nCLP GROUP\nFILE MAIN\nENDCLP\n");
  const RunResult r = p.run({"PROJ"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(trelk_e2e::read_host_file(p.root / "outside/victim").value_or(""), "precious");
  std::vector<std::string> outside;
  for (const auto& e : fs::directory_iterator(p.root / "outside")) outside.push_back(e.path().filename().string());
  EXPECT_EQ(outside, Names{"victim"});
  EXPECT_TRUE(p.kept("linked.lnk")) << r.out;
  EXPECT_FALSE(fs::is_symlink(p.work / "TRELK.OUT"));
}

// Dangling links under names TRELK's own lines write: the CLP group's file
// is replaced as a live link of its name is (the link holds nothing of the
// user's), and a member's copy into the current directory never goes
// through one: the run says so, stops, and leaves the link alone.
TEST(FaultRun, DanglingLinksUnderGroupNamesAreNeverWrittenThrough) {
  for (const bool member : {false, true}) {
    SCOPED_TRACE(member ? "a member's namesake" : "the group's CLP file");
    Project p;
    fs::create_directories(p.root / "outside");
    fs::create_directories(p.work / "SRC");
    p.write("SRC/DATES.PRG", "dates\n");
    p.set_age("SRC/DATES.PRG", 60);
    const char* name = member ? "DATES.PRG" : "GROUP.CLP";
    fs::create_symlink(p.root / "outside/made", p.work / name);
    p.write_text("PROJ.TKL", "LINKER PLINK86 @$F$\nOBJDIR OBJ\nFPATH SRC\nCLP GROUP\nFILE DATES,MAIN\nENDCLP\n");
    const RunResult r = p.run({"PROJ"});
    EXPECT_FALSE(fs::exists(p.root / "outside/made")) << r.out;
    if (member) {
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_TRUE(contains(r.out, "Source file already exists in current directory.")) << r.out;
      EXPECT_TRUE(fs::is_symlink(p.work / name));
    } else {
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_FALSE(fs::is_symlink(p.work / name));
    }
  }
}

// A file-size limit too small for the batch file, with SIGXFSZ at its
// default as a shell leaves it: TRELK is not killed by the signal but meets
// a write error, says so with the system's reason, removes its files and
// ends with 1.
TEST(FaultRun, AFileSizeLimitIsAWriteErrorWithItsReason) {
  Project p;
  std::string list = "S01";
  p.write("S01.PRG", "s\n");
  for (int i = 2; i <= 60; ++i) {
    const std::string name = (i < 10 ? "S0" : "S") + std::to_string(i);
    list += "," + name;
    p.write(name + ".PRG", "s\n");
  }
  p.write_text("PROJ.TKL", "LINKER PLINK86 @$F$\nOBJDIR OBJ\nFILE " + list + "\n");
  const std::string work = p.work.string(), out_path = (p.root / "out").string();
  std::vector<std::string> env_texts;
  for (const auto& [name, value] : p.env) env_texts.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::string program = TRELK_EXE, argument = "PROJ";
  char* argv[] = {program.data(), argument.data(), nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{4096, 4096};
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::chdir(work.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    ::dup2(out, 1);
    ::alarm(60);
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const std::string text = trelk_e2e::read_host_file(out_path).value_or("");
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << text;
  EXPECT_EQ(WEXITSTATUS(status), 1) << text;
  EXPECT_TRUE(contains(text, "[TRELK] Internal error: Unable to write temporary file TRELKPER.BAT\n[TRELK] File too large"))
      << text;
  for (const char* name : {"TRELKPER.BAT", "TRELKPER.LNK", "TRELKPER.TK$", "TKDUMM.TK$", "TRELK.JNL"})
    EXPECT_FALSE(p.exists(name)) << name;
}

}  // namespace
