#include "platform/dosbox/DosboxSession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/dosbox/DosDriveMap.h"
#include "platform/host/HostFile.h"

namespace platform::batch {

namespace {

// The directory an unused drive letter shows.
constexpr const char* EMPTY_DRIVE = "EMPTY";

// Points a link at a target, replacing the link at once (never a moment without it).
bool point_link(const std::string& link, const std::string& target) {
  std::string fresh = link + ".new";
  ::unlink(fresh.c_str());
  if (::symlink(target.c_str(), fresh.c_str()) != 0) return false;
  if (::rename(fresh.c_str(), link.c_str()) != 0) {
    ::unlink(fresh.c_str());
    return false;
  }
  return true;
}

}  // namespace

DosboxSession::DosboxSession(std::string key, char letter, std::string_view launcher)
    : key_(std::move(key)), letter_(letter) {
  if (scratch_.path().empty() || scratch_.path().find_first_of("\"%") != std::string::npos) return;
  if (::mkdir(scratch_.at(EMPTY_DRIVE).c_str(), 0700) != 0 || ::mkdir(scratch_.at("DRIVES").c_str(), 0700) != 0 ||
      ::mkdir(scratch_.at("TEMP").c_str(), 0700) != 0)
    return;
  int fd = ::open(scratch_.at("TRELKRUN.COM").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;
  bool written = write_host_fd(fd, launcher);
  if (::close(fd) != 0 || !written) return;
  for (char l = 'A'; l <= 'Y'; ++l)
    if (l != letter_ && !point_link(link_of(l), scratch_.at(EMPTY_DRIVE))) return;
  ok_ = true;
}

DosboxSession::~DosboxSession() { process_.reset(); }

std::string DosboxSession::link_of(char letter) const { return scratch_.at("DRIVES/" + std::string(1, letter)); }

std::string DosboxSession::autoexec() const {
  std::string s(1, letter_);
  std::string lines = "@echo off\n";
  for (char l = 'A'; l <= 'Y'; ++l)
    if (l != letter_) lines += "mount " + std::string(1, l) + " \"" + link_of(l) + "\" >NUL\n";
  lines += "mount " + s + " \"" + scratch_.path() + "\" >NUL\n";
  lines += s + ":\\TRELKRUN.COM " + s + ":\\JOB.DAT\n";
  return lines;
}

bool DosboxSession::map_drives(const DosDriveMap& drives) {
  for (char l = 'A'; l <= 'Y'; ++l) {
    if (l == letter_) continue;
    auto it = drives.drives().find(l);
    if (!point_link(link_of(l), it == drives.drives().end() ? scratch_.at(EMPTY_DRIVE) : it->second)) return false;
  }
  return true;
}

}  // namespace platform::batch
