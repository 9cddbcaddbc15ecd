#pragma once
#include <string_view>

namespace platform::batch {

// Where a command's output goes: the console (standard output, host line
// ends), a redirected file (DOS text: CR LF, as DOS writes it), or NUL.
class Output {
 public:
  enum class Kind { Console, File, Null };

  static Output console() { return Output(Kind::Console, -1); }
  static Output null() { return Output(Kind::Null, -1); }
  static Output file(int fd) { return Output(Kind::File, fd); }

  // Writes one line and its line end. On the console a text made only of
  // backspaces (the spacer "Echo " + byte 8) shows as the empty line it is.
  void line(std::string_view text) const;
  // Writes a file's bytes as Type does: unchanged into a file, with CR LF
  // turned into the host's line end on the console.
  void bytes(std::string_view data) const;

  Kind kind() const { return kind_; }
  // The file descriptor of a redirected file; -1 otherwise.
  int fd() const { return fd_; }

 private:
  Output(Kind kind, int fd) : kind_(kind), fd_(fd) {}
  void write_all(std::string_view data) const;
  Kind kind_;
  int fd_;
};

}  // namespace platform::batch
