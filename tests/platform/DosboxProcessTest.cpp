// The process that stands for DOSBox here is a shell script: what is tested
// is when the logo-cutting signal is sent, which needs no DOSBox.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/batch/DosboxProcess.h"
#include "tests/platform/HostTempDir.h"

namespace {

void ignore_signal(int) {}

// TRELK catches SIGINT while it runs programs, so the child between fork and
// exec is a copy that catches it too. The logo's SIGINT must wait for the
// started program's own handler: sent to the copy, it was lost or killed
// DOSBox at its exec, and every DOS program ran a second time, logo and all.
TEST(DosboxProcess, TheLogoSignalWaitsForTheStartedProgramsOwnHandler) {
  hosttest::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string caught = dir.path() + "/caught";
  const std::string script = dir.path() + "/standin";
  std::ofstream(script) << "#!/bin/sh\n"
                           "trap 'echo caught > " << caught << "; exit 0' INT\n"
                           "i=0\n"
                           "while [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done\n"
                           "exit 3\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  struct sigaction handler {}, old {};
  handler.sa_handler = ignore_signal;
  sigemptyset(&handler.sa_mask);
  ASSERT_EQ(::sigaction(SIGINT, &handler, &old), 0);
  platform::batch::DosboxProcess::End end;
  {
    platform::batch::DosboxProcess process(script, "unused.conf", dir.path() + "/log", {"PATH=/usr/bin:/bin"}, true);
    end = process.wait(std::chrono::seconds(20), [] {}, [] { return true; });
  }
  ::sigaction(SIGINT, &old, nullptr);

  EXPECT_EQ(end, platform::batch::DosboxProcess::End::Exited);
  EXPECT_TRUE(std::filesystem::exists(caught)) << "the started program never got the signal";
}

}  // namespace
