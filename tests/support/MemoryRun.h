#pragma once
// A whole TRELK run on the in-memory platform: the batch file and the link
// file are captured as they stand when the command interpreter is started.
#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "trelk/driver/RunSequence.h"

namespace trelk_test {

struct MemoryRun {
  platform::MemoryPlatform os;
  std::string bat;      // TRELKPER.BAT when the interpreter ran (CR LF), empty if it did not run
  std::string lnk;      // TRELKPER.LNK at that moment
  bool ran = false;     // whether the interpreter was started
  int status = -1;      // run_trelk's exit status

  MemoryRun() {
    os.on_run = [this](platform::MemoryPlatform& p) {
      ran = true;
      if (auto* f = p.file("TRELKPER.BAT")) bat = f->contents;
      if (auto* f = p.file("TRELKPER.LNK")) lnk = f->contents;
    };
  }

  // Runs "trelk" with the given arguments (without the program name).
  int run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "trelk");
    status = trelk::run_trelk(os, arguments);
    return status;
  }

  // Turns "\n" into "\r\n", to compare with files as stored.
  static std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '\n') out.push_back('\r');
      out.push_back(c);
    }
    return out;
  }
};

}  // namespace trelk_test
