// Echo, If, For, Goto, Call, Set, Path, Pause and Shift: the commands that
// steer a batch file. None of them changes ERRORLEVEL.
#include <cerrno>

#include "platform/DosPath.h"
#include "platform/host/HostPaths.h"
#include "platform/host/InterruptSignal.h"
#include "platform/batch/DosWildcard.h"
#include "platform/batch/FilePattern.h"
#include "platform/batch/HostIo.h"
#include "platform/batch/LineText.h"
#include "platform/batch/Session.h"

namespace platform::batch {

namespace {

// More If commands nested in one line than anyone writes.
constexpr int MAX_IF_DEPTH = 64;

// Takes the next blank-delimited word off the front of text.
std::string take_word(std::string_view& text) {
  WordAndRest w = first_word(text);
  // The rest still starts with the blank that ended the word, so callers trim it before they look
  // at its first character.
  text = w.rest;
  return w.word;
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

void Session::cmd_echo(std::string_view rest) {
  std::string_view word = trim(rest);
  std::string upper = dos_upper(word);
  if (upper == "OFF" || upper == "ON") {
    echo_on_ = upper == "ON";
    return;
  }
  // Nothing or only blanks after ECHO asks for the state. "ECHO." has the rest ".", which is not
  // blank, so it goes on and shows an empty line.
  if (rest.empty() || (is_blank(rest[0]) && word.empty())) {
    out_.line(echo_on_ ? "ECHO is on" : "ECHO is off");
    return;
  }
  // The one character after ECHO separates; everything behind it is shown.
  out_.line(rest.substr(1));
}

bool Session::file_exists(std::string_view pattern) {
  if (names_device(pattern, "NUL")) {
    // "DIR\NUL" is DOS's test for a directory.
    return resolve_directory(paths_, split_pattern(pattern).directory).has_value();
  }
  return !expand_file_pattern(paths_, pattern).empty();
}

void Session::cmd_if(std::string_view rest) {
  std::string_view text = trim_left(rest);
  bool negate = false;
  std::string_view probe = text;
  if (dos_upper(take_word(probe)) == "NOT") {
    negate = true;
    text = trim_left(probe);
  }
  bool holds = false;
  probe = text;
  std::string keyword = dos_upper(take_word(probe));
  if (keyword == "ERRORLEVEL") {
    std::string number = take_word(probe);
    if (!all_digits(number)) {
      out_.line("Syntax error");
      return;
    }
    // Compared as a number of any length: a level above 255 never holds.
    std::string digits = number.substr(std::min(number.find_first_not_of('0'), number.size()));
    holds = digits.size() <= 3 && (digits.empty() || std::stoi(digits) <= errorlevel_);
    text = probe;
  } else if (keyword == "EXIST") {
    WordAndRest quoted = first_argument(probe);
    probe = quoted.rest;
    std::string name = quoted.word;
    if (name.empty()) {
      out_.line("Syntax error");
      return;
    }
    holds = file_exists(name);
    text = probe;
  } else {
    // text1==text2, with or without blanks around "==".
    std::size_t i = 0;
    while (i < text.size() && !is_blank(text[i]) && text.compare(i, 2, "==") != 0) ++i;
    std::string left(text.substr(0, i));
    std::string_view after = trim_left(text.substr(i));
    if (after.compare(0, 2, "==") != 0) {
      out_.line("Syntax error");
      return;
    }
    after = trim_left(after.substr(2));
    std::string right = take_word(after);
    holds = left == right;
    text = after;
  }
  std::string_view command = trim_left(text);
  if (command.empty()) {
    out_.line("Syntax error");
    return;
  }
  if (holds == negate) return;
  // "If a==a If a==a ..." nests one call per If: a long enough line would
  // otherwise take the whole stack.
  if (if_depth_ >= MAX_IF_DEPTH) {
    out_.line("Syntax error");
    return;
  }
  ++if_depth_;
  run_simple(command);
  --if_depth_;
}

void Session::cmd_for(std::string_view rest) {
  if (in_for_) {
    out_.line("FOR cannot be nested");
    return;
  }
  std::string_view text = trim_left(rest);
  std::string variable = take_word(text);
  std::string_view probe = text;
  // The variable is a percent sign and exactly one character. expand_percents turns a doubled %%A
  // into this form.
  bool ok = variable.size() == 2 && variable[0] == '%' && dos_upper(take_word(probe)) == "IN";
  text = trim_left(probe);
  std::size_t close = text.find(')');
  ok = ok && !text.empty() && text[0] == '(' && close != std::string_view::npos;
  std::string_view set;
  if (ok) {
    // The set ends at the first closing parenthesis, so no item can contain one. In "(a b)" that
    // is position 4, which gives the three characters "a b".
    set = text.substr(1, close - 1);
    text = text.substr(close + 1);
    probe = text;
    ok = dos_upper(take_word(probe)) == "DO";
    text = trim_left(probe);
  }
  if (!ok || text.empty()) {
    out_.line("Syntax error");
    return;
  }
  // The list is complete before the first command runs, so files the commands create or remove do
  // not change which items are visited.
  std::vector<std::string> items;
  for (std::string& item : split_params(set)) {
    // A pattern without a match adds no item, while a plain word is taken as it stands, whether or
    // not such a file exists.
    if (has_wildcards(item)) {
      for (MatchedFile& f : expand_file_pattern(paths_, item)) items.push_back(std::move(f.shown));
    } else {
      items.push_back(std::move(item));
    }
  }
  std::string command(text);
  in_for_ = true;
  for (const std::string& item : items) {
    if (ended()) break;
    std::string line;
    for (std::size_t k = 0; k < command.size(); ++k) {
      // The letter's case must match. With item X.C, "TYPE %A" becomes "TYPE X.C"; the inserted
      // text is not searched again for the variable.
      if (command.compare(k, 2, variable) == 0) {
        line += item;
        ++k;
      } else {
        line.push_back(command[k]);
      }
    }
    run_command_line(line);
  }
  in_for_ = false;
}

void Session::cmd_goto(std::string_view rest) {
  std::string label = take_word(rest);
  if (!label.empty() && label[0] == ':') label.erase(0, 1);
  if (frame_ == nullptr) return;
  // Labels are looked up in upper case, so the keys of the table must be stored that way.
  auto it = frame_->labels.find(dos_upper(label));
  if (it == frame_->labels.end()) {
    out_.line("Label not found");
    end_all_ = true;
    return;
  }
  // Execution goes on behind the label: one stored at 4 makes 5 the next position.
  frame_->next = it->second + 1;
  jumped_ = true;
}

void Session::cmd_call(std::string_view rest) {
  WordAndRest w = first_word(rest);
  if (w.word.empty()) return;
  run_program(w.word, w.rest, true);
}

void Session::cmd_set(std::string_view rest) {
  std::string_view text = trim_left(rest);
  if (text.empty()) {
    for (const auto& [name, value] : env_.entries()) out_.line(name + "=" + value);
    return;
  }
  // Only the first "=" splits, so A=B=C passes the name A and the value B=C. Blanks around the
  // sign are passed on as part of name or value.
  std::size_t eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0) {
    out_.line("Syntax error");
    return;
  }
  if (!env_.set(text.substr(0, eq), text.substr(eq + 1))) out_.line("Out of environment space");
}

void Session::cmd_path(std::string_view rest) {
  std::string_view text = trim(rest);
  if (!text.empty() && text[0] == '=') text = trim(text.substr(1));
  if (text.empty()) {
    auto path = env_.get("PATH");
    out_.line(path ? "PATH=" + *path : "No Path");
    return;
  }
  // A lone ";" passes an empty value, because PATH with nothing behind it only shows the setting.
  if (!env_.set("PATH", text == ";" ? std::string_view() : text)) out_.line("Out of environment space");
}

std::string Session::read_answer() {
  std::fflush(stdout);
  int fd = in_fd_ >= 0 ? in_fd_ : 0;
  std::string answer;
  char c;
  for (;;) {
    long n = read_descriptor(fd, &c, 1);
    if (n < 0 && errno == EINTR && interrupt_signal() == 0) continue;  // Ctrl-C ends the wait
    if (n <= 0 || c == '\n') break;
    if (c != '\r') answer.push_back(c);
  }
  return answer;
}

void Session::cmd_pause(std::string_view) {
  out_.line("Press any key to continue . . .");
  read_answer();
}

void Session::cmd_shift(std::string_view) {
  // Every later parameter moves down one place: T, A, B becomes A, B. A line run outside a batch
  // frame has nothing to shift.
  if (frame_ != nullptr && !frame_->params.empty()) frame_->params.erase(frame_->params.begin());
}

}  // namespace platform::batch
