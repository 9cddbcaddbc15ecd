#pragma once
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/batch/Output.h"

namespace platform::batch {

// What a compile step run beside others wrote, held back until the steps
// before it are done: its console output piece by piece, each for standard
// output (1) or standard error (2), and what it appended (">>") to each
// file, by host path in the order first written. Not copyable: the sinks
// are handed out by address.
class StepCapture {
 public:
  StepCapture() = default;
  StepCapture(const StepCapture&) = delete;
  StepCapture& operator=(const StepCapture&) = delete;

  // Where the step's standard output and standard error go.
  OutputSink* console_out() { return &out_; }
  OutputSink* console_err() { return &err_; }
  // Where the step's appends to a host file go.
  OutputSink* appends_to(const std::string& host_path) {
    for (FileAppend& f : appends_)
      if (f.host_path == host_path) return &f;
    return &appends_.emplace_back(host_path);
  }

  // A file's appends.
  struct FileAppend : OutputSink {
    explicit FileAppend(std::string path) : host_path(std::move(path)) {}
    void append(std::string_view bytes) override { data.append(bytes); }
    std::string host_path;
    std::string data;
  };
  const std::vector<std::pair<int, std::string>>& console() const { return console_; }
  const std::deque<FileAppend>& appends() const { return appends_; }
  // Lets go of everything held.
  void clear() {
    console_ = {};
    appends_.clear();
  }

 private:
  struct ConsolePiece : OutputSink {
    ConsolePiece(StepCapture& owner, int fd) : owner_(owner), fd_(fd) {}
    void append(std::string_view bytes) override {
      if (bytes.empty()) return;
      auto& pieces = owner_.console_;
      if (pieces.empty() || pieces.back().first != fd_) pieces.emplace_back(fd_, std::string());
      pieces.back().second.append(bytes);
    }
    StepCapture& owner_;
    int fd_;
  };

  std::vector<std::pair<int, std::string>> console_;
  std::deque<FileAppend> appends_;
  ConsolePiece out_{*this, 1};
  ConsolePiece err_{*this, 2};
};

}  // namespace platform::batch
