// The process that stands for DOSBox here is a small script: what is tested
// is when the logo-cutting signal is sent, which needs no DOSBox.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/dosbox/DosboxProcess.h"
#include "tests/support/TempDir.h"

namespace {

void ignore_signal(int) {}

// TRELK catches SIGINT while it runs programs, so the child between fork and
// exec is a copy that catches it too: the logo's SIGINT must wait for the
// started program's own handler (sent to the copy, it was lost or killed
// DOSBox at its exec, and every DOS program ran again, logo and all). A TRELK
// started with SIGINT ignored (in the background of a script, under nohup)
// must not hand that on: DOSBox would never take the signal over, and every
// DOS program would show its whole logo.
TEST(DosboxProcess, TheLogoSignalReachesTheStartedProgramsOwnHandler) {
  struct Case {
    const char* name;
    void (*disposition)(int);
  };
  const Case cases[] = {{"TRELK catches SIGINT", ignore_signal}, {"TRELK was started with SIGINT ignored", SIG_IGN}};
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string caught = dir.path() + "/caught";
    const std::string script = dir.path() + "/standin";
    // Like SDL, it takes SIGINT over only when it finds it at its default.
    // Perl (essential on Debian) sets its handler whole; dash's trap takes
    // the signal over before it knows the action, and dies of an early one.
    std::ofstream(script) << "#!/usr/bin/perl\n"
                             "$SIG{INT} = sub { open(my $f, '>', '" << caught << "'); close($f); exit 0 }\n"
                             "  unless ($SIG{INT} // '') eq 'IGNORE';\n"
                             "select(undef, undef, undef, 0.05) for 1 .. 100;\n"
                             "exit 3;\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);

    struct sigaction handler {}, old {};
    handler.sa_handler = c.disposition;
    sigemptyset(&handler.sa_mask);
    ASSERT_EQ(::sigaction(SIGINT, &handler, &old), 0);
    platform::batch::DosboxProcess::End end;
    {
      platform::batch::DosboxProcess process(script, "unused.conf", dir.path() + "/log", {"PATH=/usr/bin:/bin"}, true);
      end = process.wait(std::chrono::seconds(20), [] {}, [] { return true; });
    }
    ::sigaction(SIGINT, &old, nullptr);

    EXPECT_EQ(end, platform::batch::DosboxProcess::End::Exited) << c.name;
    EXPECT_TRUE(std::filesystem::exists(caught)) << c.name << ": the started program never got the signal";
  }
}

}  // namespace
