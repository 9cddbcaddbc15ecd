// The built trelk stopped and killed, with every process it started, at a
// random instant of a real build whose compiler writes each object in two
// halves: the next run must never link a half object. Bounded: a dozen cuts
// of a build of a fraction of a second.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/E2eHarness.h"

namespace {

using trelk_e2e::Scratch;
namespace fs = trelk_e2e::fs;

// "comp SOURCE OBJECT": notes in $TRELK_KEEP_DIR/started that it began,
// then writes the object's first half, a pause, its second half.
const char* const COMP =
    "#!/bin/sh\n"
    "echo \"$1\" >> \"$TRELK_KEEP_DIR/started\"\n"
    "printf 'first-half ' > \"$2\"\n"
    "sleep 0.02\n"
    "echo 'second-half' >> \"$2\"\n";

// "PLINK86 @LINKFILE": notes in $TRELK_KEEP_DIR/half every object it was
// given that is not whole, then links.
const char* const PLINK86 =
    "#!/bin/sh\n"
    "for o in $(tr -d '\\r' < \"${1#@}\" | sed -n 's/^FILE //p' | tr '\\\\' '/'); do\n"
    "  grep -q second-half \"$o\" || echo \"$o\" >> \"$TRELK_KEEP_DIR/half\"\n"
    "done\n"
    "echo linked > PROG.EXE\n";

const char* const SOURCES[] = {"S1.C", "S2.C", "S3.C", "S4.C", "S5.C", "S6.C"};

struct Project : Scratch {
  Project() {
    write("bin/comp", COMP);
    write("bin/PLINK86", PLINK86);
    fs::permissions(work / "bin/comp", fs::perms::owner_all);
    fs::permissions(work / "bin/PLINK86", fs::perms::owner_all);
    env.erase("COMSPEC");
    env["PATH"] = (work / "bin").string() + ":/usr/bin:/bin";
    write_text("PROJ.TKL",
               "LINKER PLINK86 @$F$\nOBJDIR OBJ\nOUTPUT PROG.EXE\nFEXT .C\n"
               "EXT .C\nDOS comp $F$ OBJ\\$FN$.OBJ\nDOS $*$\nENDEXT\nFILE S1,S2,S3,S4,S5,S6\n");
    fs::create_directories(work / "OBJ");
    for (const char* name : SOURCES) {
      write(name, "source\n");
      set_age(name, 60);
    }
  }

  // Starts trelk in a session of its own, so that every process it starts,
  // whatever group it is put in, can be found again.
  pid_t start() const {
    std::vector<std::string> env_texts;
    for (const auto& [name, value] : env) env_texts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& text : env_texts) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = TRELK_EXE, argument = "PROJ";
    char* argv[] = {program.data(), argument.data(), nullptr};
    const std::string work_dir = work.string(), out_path = (root / "out").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || ::chdir(work_dir.c_str()) != 0) ::_exit(126);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::alarm(60);
      ::execve(argv[0], argv, envp.data());
      ::_exit(127);
    }
    return pid;
  }
};

// A /proc file's text; empty once its process is gone (reading it then fails).
std::string read_proc_file(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "r")) {
    char buffer[512];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    text.assign(buffer, n);
    std::fclose(f);
  }
  return text;
}

// The processes of a session, by /proc.
std::vector<pid_t> session_members(pid_t sid) {
  std::vector<pid_t> members;
  std::error_code error;
  for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_proc_file("/proc/" + name + "/stat");
    const std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos) continue;
    // After ")": state, ppid, pgrp, session.
    char state = 0;
    long ppid = 0, pgrp = 0, session = 0;
    if (std::sscanf(stat.c_str() + paren + 1, " %c %ld %ld %ld", &state, &ppid, &pgrp, &session) != 4) continue;
    if (session == sid && state != 'Z') members.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return members;
}

// Stops every process of the session at once, as a power cut would, then kills them.
void cut_power(pid_t sid) {
  for (int round = 0; round < 20; ++round) {
    const std::vector<pid_t> members = session_members(sid);
    if (members.empty()) break;
    for (pid_t pid : members) ::kill(pid, SIGSTOP);
    for (pid_t pid : members) ::kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The compiles that $TRELK_KEEP_DIR/started notes, in order, as source names.
std::vector<std::string> started(const Project& p) {
  std::vector<std::string> names;
  const std::string text = p.kept("started").value_or("");
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    names.push_back(text.substr(at, end - at));
  return names;
}

bool object_whole(const Project& p, const std::string& source) {
  return trelk_e2e::read_host_file(p.work / "OBJ" / (source.substr(0, 2) + ".OBJ"))
             .value_or("")
             .find("second-half") != std::string::npos;
}

// The next run after a cut links no half object, and compiles again no
// source whose step had finished: its object whole, and the compile of a
// later source begun (the steps run in turn, so the earlier one's last line
// was done).
TEST(PowerCut, TheRunAfterACutAtAnyInstantNeverLinksAHalfObjectNorRedoesAFinishedStep) {
  Project p;
  // How long the whole build takes here: the cuts fall inside it.
  const auto started_at = std::chrono::steady_clock::now();
  ASSERT_EQ(p.run({"PROJ"}).status, 0);
  const auto build_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started_at);
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<long> instant(0, build_us.count());
  int cut_with_half_object = 0, finished_steps_kept = 0;
  for (int cut = 0; cut < 12; ++cut) {
    for (const char* name : SOURCES) fs::remove(p.work / "OBJ" / (std::string(name, 2) + ".OBJ"));
    fs::remove(p.keep / "half");
    fs::remove(p.keep / "started");
    const long at = instant(random);
    SCOPED_TRACE("cut " + std::to_string(cut) + " at " + std::to_string(at) + " us");
    const pid_t trelk = p.start();
    std::this_thread::sleep_for(std::chrono::microseconds(at));
    cut_power(trelk);
    int status = 0;
    ::waitpid(trelk, &status, 0);
    for (const char* name : SOURCES) {
      const auto object = p.read("OBJ/" + std::string(name, 2) + ".OBJ");
      if (object && object->find("second-half") == std::string::npos) ++cut_with_half_object;
    }
    // The steps that had finished when the cut came.
    const std::vector<std::string> begun = started(p);
    std::vector<std::string> finished;
    for (std::size_t k = 0; k + 1 < begun.size(); ++k)
      if (object_whole(p, begun[k])) finished.push_back(begun[k]);
    fs::remove(p.keep / "started");

    const auto next = p.run({"PROJ"});
    EXPECT_EQ(next.status, 0) << next.out;
    EXPECT_FALSE(p.kept("half")) << "linked half objects: " << p.kept("half").value_or("") << next.out;
    for (const char* name : SOURCES) EXPECT_TRUE(object_whole(p, name)) << name;
    const std::vector<std::string> redone = started(p);
    for (const std::string& source : finished) {
      const bool compiled_again = std::find(redone.begin(), redone.end(), source) != redone.end();
      EXPECT_FALSE(compiled_again) << source << " had finished, and was compiled again";
      if (!compiled_again) ++finished_steps_kept;
    }
    EXPECT_FALSE(p.exists("TRELK.JNL"));
    EXPECT_FALSE(p.exists("TRELK.JNS"));
    EXPECT_FALSE(p.exists("TRELKPER.BAT"));
  }
  // The cuts did catch objects half written and steps finished (else the
  // test proved nothing); said, not required of every run of the test.
  std::printf("cuts that left a half object: %d of 12; finished steps not compiled again: %d\n",
              cut_with_half_object, finished_steps_kept);
}

}  // namespace
