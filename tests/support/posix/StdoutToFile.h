#pragma once
#include <unistd.h>

#include <cstdio>
#include <string>

namespace testsupport {

// Points standard output (and, when asked, standard error) at files while
// the object lives, so that what the interpreter and its programs print is
// the test's to read and the test's own output stays readable. The streams
// are flushed on the way in and out, so nothing lands on the wrong side.
class StdoutToFile {
 public:
  explicit StdoutToFile(const std::string& out_path, const std::string& err_path = "") {
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = redirect(1, out_path, saved_out_);
    if (!err_path.empty()) err_ = redirect(2, err_path, saved_err_);
  }
  ~StdoutToFile() {
    std::fflush(stdout);
    std::fflush(stderr);
    restore(1, out_, saved_out_);
    restore(2, err_, saved_err_);
  }
  StdoutToFile(const StdoutToFile&) = delete;
  StdoutToFile& operator=(const StdoutToFile&) = delete;

 private:
  static std::FILE* redirect(int fd, const std::string& path, int& saved) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return nullptr;
    saved = ::dup(fd);
    ::dup2(::fileno(file), fd);
    return file;
  }
  static void restore(int fd, std::FILE* file, int saved) {
    if (file == nullptr) return;
    ::dup2(saved, fd);
    ::close(saved);
    std::fclose(file);
  }

  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
  int saved_out_ = -1;
  int saved_err_ = -1;
};

}  // namespace testsupport
