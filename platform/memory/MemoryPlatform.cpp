#include "platform/memory/MemoryPlatform.h"

#include <algorithm>

#include "platform/DosPath.h"

namespace platform {

namespace {

// Appends to a file of the virtual disk; the file exists from creation on.
// A write that fails stores half its bytes, as a disk that fills up does.
class MemoryWriter : public TextWriter {
 public:
  MemoryWriter(MemoryPlatform& owner, std::string key) : owner_(owner), key_(std::move(key)) {}
  bool close() override {
    if (closed_) return ok_;
    closed_ = true;
    if (owner_.fault("close", key_)) ok_ = false;
    return ok_;
  }
  bool flush() override {
    if (closed_) return ok_;
    if (owner_.fault("flush", key_)) ok_ = false;
    return ok_;
  }

 protected:
  void write_raw(std::string_view bytes) override {
    if (closed_) return;
    auto it = owner_.files.find(key_);
    if (it == owner_.files.end()) return;  // removed while open: data is lost, as on DOS
    if (owner_.fault("write", key_)) {
      ok_ = false;
      bytes = bytes.substr(0, bytes.size() / 2);
    }
    it->second.contents.append(bytes);
    it->second.stamp = owner_.now();
  }

 private:
  MemoryPlatform& owner_;
  std::string key_;
  bool ok_ = true;
  bool closed_ = false;
};

// The twin of the host's directory lock.
class MemoryLock : public DirectoryLock {
 public:
  explicit MemoryLock(bool& held) : held_(held) { held_ = true; }
  ~MemoryLock() override { held_ = false; }

 private:
  bool& held_;
};

}  // namespace

MemoryPlatform::MemoryPlatform() : clock_(make_stamp(2026, 1, 1, 12, 0, 0)) {}

std::string MemoryPlatform::normalise(std::string_view dos_path) {
  std::string p = dos_upper(dos_path);
  std::replace(p.begin(), p.end(), '/', '\\');
  while (p.size() > 2 && p[0] == '.' && p[1] == '\\') p.erase(0, 2);
  return p;
}

void MemoryPlatform::add_file(std::string_view dos_path, std::string contents) {
  add_file(dos_path, std::move(contents), clock_);
}

void MemoryPlatform::add_file(std::string_view dos_path, std::string contents, FileStamp stamp) {
  files[normalise(dos_path)] = File{std::move(contents), stamp};
}

void MemoryPlatform::add_directory(std::string_view dos_path) {
  directories.push_back(normalise(dos_path));
}

void MemoryPlatform::tick(int steps) {
  // Two-second steps in the DOS time word, carrying into minutes and hours.
  for (int i = 0; i < steps; ++i) {
    int sec2 = clock_.time & 0x1F, min = (clock_.time >> 5) & 0x3F, hour = clock_.time >> 11;
    if (++sec2 == 30) {
      sec2 = 0;
      if (++min == 60) {
        min = 0;
        if (++hour == 24) {
          hour = 0;
          ++clock_.date;  // good enough for tests: day field rolls
        }
      }
    }
    clock_.time = static_cast<std::uint16_t>((hour << 11) | (min << 5) | sec2);
  }
}

const MemoryPlatform::File* MemoryPlatform::file(std::string_view dos_path) const {
  auto it = files.find(normalise(dos_path));
  return it == files.end() ? nullptr : &it->second;
}

void MemoryPlatform::set_env(std::string_view name, std::optional<std::string> value) {
  if (value)
    environment[std::string(name)] = *value;
  else
    environment.erase(std::string(name));
}

bool MemoryPlatform::fault(std::string_view what, std::string_view path, bool would_succeed) {
  if (before_call) before_call(what, path);
  if (++calls != fail_call || !would_succeed) return false;
  failed_call = std::string(what) + " " + std::string(path);
  return true;
}

std::unique_ptr<DirectoryLock> MemoryPlatform::lock_directory() {
  if (fault("lock", "", !directory_locked) || directory_locked) return nullptr;
  return std::make_unique<MemoryLock>(directory_locked);
}

std::unique_ptr<TextReader> MemoryPlatform::open_read(std::string_view dos_path) {
  std::string key = normalise(dos_path);
  auto it = files.find(key);
  if (fault("open_read", key, it != files.end())) return nullptr;
  if (it == files.end()) return nullptr;
  read.push_back(key);
  return std::make_unique<TextReader>(it->second.contents);
}

std::unique_ptr<TextWriter> MemoryPlatform::create(std::string_view dos_path) {
  std::string key = normalise(dos_path);
  const bool refused = std::find(fail_create.begin(), fail_create.end(), key) != fail_create.end() ||
                       std::find(directories.begin(), directories.end(), key) != directories.end();
  if (fault("create", key, !refused) || refused) return nullptr;
  files[key] = File{std::string(), clock_};
  created.push_back(key);
  return std::make_unique<MemoryWriter>(*this, key);
}

std::optional<FileStamp> MemoryPlatform::find_first(std::string_view dos_path) {
  std::string key = normalise(dos_path);
  ++stamp_lookups[key];
  auto it = files.find(key);
  if (fault("find_first", key, it != files.end())) return std::nullopt;
  if (it == files.end()) return std::nullopt;
  return it->second.stamp;
}

std::optional<std::uint64_t> MemoryPlatform::file_size(std::string_view dos_path) {
  auto it = files.find(normalise(dos_path));
  if (fault("file_size", normalise(dos_path), it != files.end()) || it == files.end()) return std::nullopt;
  return it->second.contents.size();
}

void MemoryPlatform::finish_step(std::size_t step, StepReport report) {
  if (reports.size() <= step) reports.resize(step + 1);
  report.started = true;
  report.finished = true;
  reports[step] = report;
  if (step_sink != nullptr) step_sink->step_finished(step, report);
}

bool MemoryPlatform::remove(std::string_view dos_path) {
  std::string key = normalise(dos_path);
  if (fault("remove", key, files.count(key) != 0)) return false;
  if (files.erase(key) == 0) return false;
  removed.push_back(key);
  return true;
}

bool MemoryPlatform::rename(std::string_view from, std::string_view to) {
  std::string a = normalise(from), b = normalise(to);
  auto it = files.find(a);
  // A directory of the target's name is a target that exists.
  const bool taken = files.count(b) != 0 || std::find(directories.begin(), directories.end(), b) != directories.end();
  if (fault("rename", a, it != files.end() && !taken)) return false;
  if (it == files.end() || taken) return false;
  File f = std::move(it->second);
  files.erase(it);
  files[b] = std::move(f);
  return true;
}

std::optional<std::string> MemoryPlatform::get_env(std::string_view name) {
  auto it = environment.find(std::string(name));
  if (fault("get_env", name, it != environment.end())) return std::nullopt;
  if (it == environment.end()) return std::nullopt;
  return it->second;
}

int MemoryPlatform::run_interpreter(std::string_view text) {
  CompileSteps steps = std::move(steps_told);
  steps_told.clear();
  if (fault("run_interpreter", text)) return -1;
  steps_run.push_back(std::move(steps));
  commands_run.emplace_back(text);
  if (on_run) on_run(*this);
  return interpreter_result;
}

void MemoryPlatform::print(std::string_view text) { console.append(text); }

namespace {

// Sees the names created through the platform since it began.
class MemoryCreationWatch : public CreationWatch {
 public:
  MemoryCreationWatch(const MemoryPlatform& owner) : owner_(owner), start_(owner.created.size()) {}
  std::optional<bool> appeared(std::string_view dos_name) override {
    if (owner_.watch_blind) return std::nullopt;
    const std::string key = MemoryPlatform::normalise(dos_name);
    const auto end = owner_.created.begin() + static_cast<std::ptrdiff_t>(end_.value_or(owner_.created.size()));
    return std::find(owner_.created.begin() + static_cast<std::ptrdiff_t>(start_), end, key) != end;
  }
  void stop() override {
    if (!end_) end_ = owner_.created.size();
  }

 private:
  const MemoryPlatform& owner_;
  std::size_t start_;
  std::optional<std::size_t> end_;  // where stop() ended the watching
};

}  // namespace

std::unique_ptr<CreationWatch> MemoryPlatform::watch_current_directory() {
  return std::make_unique<MemoryCreationWatch>(*this);
}

bool MemoryPlatform::directory_exists(std::string_view dos_path) {
  const std::string path = normalise(dos_path);
  if (std::find(directories.begin(), directories.end(), path) != directories.end()) return true;
  // A directory that holds a file exists, added or not.
  const std::string inside = path + "\\";
  auto it = files.lower_bound(inside);
  return it != files.end() && it->first.compare(0, inside.size(), inside) == 0;
}

bool MemoryPlatform::make_directory(std::string_view dos_path) {
  const std::string path = normalise(dos_path);
  const bool free = !exists(path) && !directory_exists(path);
  if (fault("make_directory", path, free) || !free) return false;
  directories.push_back(path);
  return true;
}

bool MemoryPlatform::is_host_directory(std::string_view host_path) {
  return std::find(host_directories.begin(), host_directories.end(), host_path) != host_directories.end();
}

}  // namespace platform
