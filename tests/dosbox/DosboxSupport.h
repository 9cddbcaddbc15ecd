#pragma once
// What the tests of DOS programs share: the stand-in DOS programs (built
// once per test process with gcc -m16 from tests/dosbox/standins/), a check
// for the tools they need, and a look at the DOSBox processes still running.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace dostest {

inline bool have_program(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Why the DOS tests cannot run here, or "" when they can.
inline std::string missing_tools() {
  if (!have_program("dosbox")) return "dosbox is not installed (Debian package dosbox)";
  for (const char* tool : {"gcc", "ld", "objcopy"})
    if (!have_program(tool)) return std::string(tool) + " is missing (Debian packages gcc, binutils)";
  return "";
}

// Builds TOOL.COM, CLIPPER.COM, PLINK86.COM and LINK.COM into dir; false on failure.
inline bool build_stand_ins(const std::string& dir) {
  std::string command = "sh '" + std::string(TRELK_SOURCE_DIR) + "/tests/dosbox/standins/build.sh' '" + dir +
                        "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The pids of running processes whose command line contains text.
inline std::vector<int> processes_mentioning(const std::string& text) {
  std::vector<int> out;
  DIR* d = ::opendir("/proc");
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    // A process may end while it is read (the read then fails): read by hand.
    int fd = ::open((std::string("/proc/") + e->d_name + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::string cmdline;
    char buf[4096];
    ssize_t got;
    while ((got = ::read(fd, buf, sizeof buf)) > 0) cmdline.append(buf, static_cast<std::size_t>(got));
    ::close(fd);
    if (cmdline.find(text) != std::string::npos) out.push_back(pid);
  }
  ::closedir(d);
  return out;
}

}  // namespace dostest
