// The object directory a build writes into is made when it is missing, so
// that a fresh checkout (or a new OBJDIR) builds instead of failing once per
// source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/E2eHarness.h"

namespace {

using trelk_e2e::Scratch;
namespace fs = trelk_e2e::fs;

// "comp NAME.C OBJPATH" writes the object where it is told, and fails (as a
// compiler does) when that directory is not there.
const char* const COMPILER =
    "#!/bin/sh\n"
    "echo object > \"$2\" || exit 1\n";

struct Project : Scratch {
  explicit Project(const std::string& control) {
    write("bin/comp", COMPILER);
    fs::permissions(work / "bin/comp", fs::perms::owner_all);
    env.erase("COMSPEC");
    env["PATH"] = (work / "bin").string() + ":/usr/bin:/bin";
    write_text("PROJ.TKL", control + "FEXT .C\nEXT .C\nDOS comp $F$ $DO\\$$FN$.OBJ\nDOS $*$\nENDEXT\nFILE A,B\n");
    write("A.C", "a\n");
    write("B.C", "b\n");
  }
};

TEST(ObjectDirectory, AMissingOneIsMadeAndSaid) {
  struct Case {
    const char* label;
    const char* control;                 // the control lines
    std::vector<std::string> args;
    std::vector<std::string> objects;    // where the objects are afterwards
    const char* said;                    // the line TRELK prints, or null
    bool made_before = false;            // OBJ is there before the run
  };
  const std::vector<Case> cases = {
      {"OBJDIR", "OBJDIR OBJDBG\n", {"proj", "/K-"}, {"OBJDBG/A.OBJ", "OBJDBG/B.OBJ"},
       "[TRELK] Created the object directory OBJDBG.\n"},
      {"nested", "OBJDIR OUT\\DEBUG\n", {"proj", "/K-"}, {"OUT/DEBUG/A.OBJ", "OUT/DEBUG/B.OBJ"},
       "[TRELK] Created the object directory OUT\\DEBUG.\n"},
      {"there already", "OBJDIR OBJ\n", {"proj", "/K-"}, {"OBJ/A.OBJ", "OBJ/B.OBJ"}, nullptr, true},
      {"current directory", "", {"proj", "/K-"}, {"A.OBJ", "B.OBJ"}, nullptr},
  };
  for (const Case& c : cases) {
    Project p(c.control);
    if (c.made_before) fs::create_directories(p.work / "OBJ");
    const auto r = p.run(c.args);
    EXPECT_EQ(r.status, 0) << c.label << "\n" << r.out << r.err;
    for (const std::string& object : c.objects) EXPECT_TRUE(p.exists(object)) << c.label << ": " << object;
    if (c.said)
      EXPECT_NE(r.out.find(c.said), std::string::npos) << c.label << "\n" << r.out;
    else
      EXPECT_EQ(r.out.find("object directory"), std::string::npos) << c.label << "\n" << r.out;
  }
}

// A dry run makes nothing; a file where the directory would go is said, and
// nothing runs.
TEST(ObjectDirectory, NotMadeByADryRunNorOverAFile) {
  Project dry("OBJDIR OBJDBG\n");
  auto r = dry.run({"proj", "/K-", "--dry-run"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(dry.exists("OBJDBG"));

  Project blocked("OBJDIR OBJDBG\n");
  blocked.write("OBJDBG", "a file of the user's\n");
  r = blocked.run({"proj", "/K-"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("[TRELK] Unable to create the object directory OBJDBG.\n"), std::string::npos) << r.out;
  EXPECT_EQ(blocked.read("OBJDBG"), "a file of the user's\n");
  EXPECT_FALSE(blocked.exists("TRELKPER.BAT"));
}

}  // namespace
