#pragma once
#include <string>
#include <string_view>

namespace platform::batch {

// Receives the bytes of a captured output, in the form they will take.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void append(std::string_view bytes) = 0;
};

// Where a command's output goes: the console (standard output, host line
// ends), a redirected file (DOS text: CR LF, as DOS writes it), or NUL. A
// captured output goes to a sink, in the form it will take on the console
// or in the file, and is written out whole later.
class Output {
 public:
  enum class Kind { Console, File, Null };

  static Output console() { return Output(Kind::Console, -1); }
  static Output null() { return Output(Kind::Null, -1); }
  static Output file(int fd) { return Output(Kind::File, fd); }
  // Console or file output held by a sink that outlives the Output.
  static Output captured(Kind as, OutputSink* sink) { return Output(as, -1, sink); }

  // Writes one line and its line end. On the console a text made only of
  // backspaces (the spacer "Echo " + byte 8) shows as the empty line it is.
  void line(std::string_view text) const;
  // Writes a file's bytes as Type does: unchanged into a file, with CR LF
  // turned into the host's line end on the console.
  void bytes(std::string_view data) const;

  // Writes bytes unchanged, as a program wrote them.
  void raw(std::string_view data) const { write_all(data); }

  Kind kind() const { return kind_; }
  // The file descriptor of a redirected file; -1 otherwise (also when captured).
  int fd() const { return fd_; }
  // The sink of a captured output, or null.
  OutputSink* sink() const { return sink_; }

 private:
  Output(Kind kind, int fd, OutputSink* sink = nullptr) : kind_(kind), fd_(fd), sink_(sink) {}
  void write_all(std::string_view data) const;
  Kind kind_;
  int fd_;
  OutputSink* sink_;
};

}  // namespace platform::batch
