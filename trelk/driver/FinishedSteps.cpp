#include "trelk/driver/FinishedSteps.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "trelk/core/Diagnostics.h"
#include "trelk/core/JournalKey.h"
#include "trelk/core/RunState.h"

namespace trelk {

namespace {

constexpr std::string_view HEADER = "TRELK steps\n";
// "DONE date time ns size key": the DOS words, the host's time ("-": none),
// the size ("-": none), then the object's key, last as it may hold spaces.
constexpr std::string_view DONE = "DONE ";

std::string path_of(const char* name) { return std::string(".\\") + name; }

// What is recorded of an object: its stamp and size as they are now.
struct ObjectState {
  platform::FileStamp stamp;
  std::optional<std::uint64_t> size;
};

std::optional<ObjectState> state_of(RunState& rs, const std::string& path) {
  std::optional<platform::FileStamp> stamp = rs.os.find_first(path);
  if (!stamp) return std::nullopt;
  return ObjectState{*stamp, rs.os.file_size(path)};
}

// Whether two states are one: the DOS words, and the host's time and the
// size alike present and equal or alike absent.
bool same(const ObjectState& a, const ObjectState& b) {
  return a.stamp == b.stamp && a.stamp.written_ns == b.stamp.written_ns && a.size == b.size;
}

// Takes the next space-separated field of a line; none when there is no field.
std::optional<std::string_view> field(std::string_view& line) {
  const std::size_t space = line.find(' ');
  if (space == 0 || space == std::string_view::npos) return std::nullopt;
  std::string_view f = line.substr(0, space);
  line.remove_prefix(space + 1);
  return f;
}

// A whole decimal field, nothing else; none otherwise.
template <typename Number>
std::optional<Number> number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A DONE line's key and state; none for a line that is not one, whole.
std::optional<std::pair<std::string, ObjectState>> parse(std::string_view line) {
  if (line.substr(0, DONE.size()) != DONE) return std::nullopt;
  line.remove_prefix(DONE.size());
  const auto date = field(line), time = field(line), ns = field(line), size = field(line);
  if (!size || line.empty()) return std::nullopt;
  ObjectState state;
  const auto d = number<std::uint16_t>(*date), t = number<std::uint16_t>(*time);
  if (!d || !t) return std::nullopt;
  state.stamp.date = *d;
  state.stamp.time = *t;
  if (*ns != "-") {
    state.stamp.written_ns = number<std::int64_t>(*ns);
    if (!state.stamp.written_ns) return std::nullopt;
  }
  if (*size != "-") {
    state.size = number<std::uint64_t>(*size);
    if (!state.size) return std::nullopt;
  }
  return std::make_pair(std::string(line), state);
}

}  // namespace

FinishedSteps::FinishedSteps(RunState& rs) : rs_(rs) {}

FinishedSteps::~FinishedSteps() = default;

bool FinishedSteps::open() {
  if (!rs_.run.journal_begun) return true;
  // A COMSPEC interpreter tells nothing while it runs; an earlier run's
  // lines must not stand beside this run's begin record.
  if (!rs_.os.interpreter_is_builtin()) return remove(rs_);
  objects_of_step_.assign(rs_.step.written.size(), {});
  for (std::size_t i = 0; i < rs_.step.objects.size(); ++i)
    if (rs_.step.objects[i].lines < objects_of_step_.size()) objects_of_step_[rs_.step.objects[i].lines].push_back(i);
  out_ = rs_.os.create(path_of(NAME));
  if (out_) {
    out_->write(HEADER);
    if (out_->flush()) return true;
  }
  emit_message(rs_, 0, compose("Unable to write journal file %s", {NAME}));
  if (out_) emit_reason(rs_, out_->failure_reason());
  out_.reset();
  // What an earlier run left there, or a part of this one's, is no record of this run.
  rs_.os.remove(path_of(NAME));
  return false;
}

platform::StepSink* FinishedSteps::sink() { return out_ ? this : nullptr; }

void FinishedSteps::step_finished(std::size_t step, const platform::StepReport& report) {
  if (!out_ || failed_ || report.raised_marker || step >= objects_of_step_.size()) return;
  // A marker on the disk may be this step's, made by its program itself
  // where the interpreter could not see it: nothing is vouched for then.
  if (rs_.os.find_first(".\\TKDUMMY.TK$")) return;
  std::string lines;
  for (std::size_t i : objects_of_step_[step]) {
    const std::string& path = rs_.step.objects[i].path;
    const std::optional<ObjectState> state = state_of(rs_, path);
    if (!state) continue;  // nothing made: nothing to trust
    lines.append(DONE)
        .append(std::to_string(state->stamp.date))
        .append(" ")
        .append(std::to_string(state->stamp.time))
        .append(" ")
        .append(state->stamp.written_ns ? std::to_string(*state->stamp.written_ns) : "-")
        .append(" ")
        .append(state->size ? std::to_string(*state->size) : "-")
        .append(" ")
        .append(journal_key(path))
        .append("\n");
  }
  if (lines.empty()) return;
  out_->write(lines);
  // With the system, not on the disk: a kill loses none of it.
  if (!out_->flush()) failed_ = true;
}

bool FinishedSteps::close() {
  if (!out_) return !failed_;
  const bool stored = out_->close() && !failed_;
  const std::string reason = out_->failure_reason();
  out_.reset();
  failed_ = !stored;
  if (!stored) {
    emit_message(rs_, 0, compose("Unable to write journal file %s", {NAME}));
    emit_reason(rs_, reason);
  }
  return stored;
}

std::set<std::string> FinishedSteps::proven_whole(RunState& rs, const std::set<std::string>& making) {
  std::set<std::string> proven;
  if (making.empty()) return proven;
  std::unique_ptr<platform::TextReader> reader = rs.os.open_read(path_of(NAME));
  if (!reader) return proven;
  std::string_view text = reader->rest();
  // A file of the name that is not this record vouches for nothing.
  if (text.substr(0, HEADER.size()) != HEADER) return proven;
  text.remove_prefix(HEADER.size());
  // Only a line with its end: the last one may have been cut short.
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    const std::optional<std::pair<std::string, ObjectState>> line = parse(text.substr(0, end));
    text.remove_prefix(end + 1);
    if (!line || making.count(line->first) == 0) continue;
    const std::optional<ObjectState> now = state_of(rs, line->first);
    if (now && same(*now, line->second)) proven.insert(line->first);
  }
  return proven;
}

bool FinishedSteps::remove(RunState& rs) {
  const std::string path = path_of(NAME);
  if (rs.os.remove(path) || !rs.os.find_first(path)) return true;
  emit_message(rs, 0, compose("Unable to remove journal file %s", {NAME}));
  return false;
}

}  // namespace trelk
