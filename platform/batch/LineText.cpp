#include "platform/batch/LineText.h"

#include "platform/batch/Environment.h"

namespace platform::batch {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_left(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trim_right(std::string_view text) {
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view trim(std::string_view text) { return trim_right(trim_left(text)); }

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

std::vector<std::string> split_params(std::string_view text) {
  auto delimiter = [](char c) { return is_blank(c) || c == ',' || c == ';' || c == '='; };
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && delimiter(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !delimiter(text[i])) ++i;
    // Runs of delimiters count as one, so "A,,B" gives two parameters and never an empty one.
    if (i > start) out.emplace_back(text.substr(start, i - start));
  }
  return out;
}

WordAndRest first_word(std::string_view text) {
  text = trim_left(text);
  std::size_t end = 0;
  while (end < text.size() && !is_blank(text[end])) ++end;
  // The word is a copy, but the rest is a view that keeps its leading blanks, as ECHO needs them
  // to show text exactly.
  return {std::string(text.substr(0, end)), text.substr(end)};
}

WordAndRest first_argument(std::string_view text) {
  text = trim_left(text);
  std::string word;
  bool quoted = false;
  std::size_t end = 0;
  for (; end < text.size(); ++end) {
    char c = text[end];
    if (c == '"')
      quoted = !quoted;
    else if (!quoted && is_blank(c))
      break;
    else
      word.push_back(c);
  }
  return {std::move(word), text.substr(end)};
}

std::vector<std::string> split_arguments(std::string_view text) {
  std::vector<std::string> words;
  for (text = trim_left(text); !text.empty(); text = trim_left(text)) {
    WordAndRest w = first_argument(text);
    // "" is an empty argument, as the C runtime passes it.
    words.push_back(std::move(w.word));
    text = w.rest;
  }
  return words;
}

std::string expand_percents(std::string_view line, const std::vector<std::string>& params,
                            const Environment& env) {
  std::string out;
  out.reserve(line.size());
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    // The doubled sign must be tested before names, or "%%" would be looked up as a variable with
    // an empty name.
    if (i + 1 < line.size() && line[i + 1] == '%') {
      out.push_back('%');
      i += 2;
      continue;
    }
    if (i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9') {
      // Only one digit counts: "%10" is parameter 1 followed by "0". A number past the last
      // parameter adds nothing.
      std::size_t n = static_cast<std::size_t>(line[i + 1] - '0');
      if (n < params.size()) out += params[n];
      i += 2;
      continue;
    }
    std::size_t close = line.find('%', i + 1);
    if (close == std::string_view::npos) {
      ++i;  // a lone percent sign is dropped
      continue;
    }
    // An unset variable vanishes together with its percent signs. The value is appended without
    // being scanned again, so percent signs inside it stay as they are.
    if (auto value = env.get(line.substr(i + 1, close - i - 1))) out += *value;
    i = close + 1;
  }
  return out;
}

SplitLine split_redirections(std::string_view line) {
  SplitLine result;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c != '>' && c != '<') {
      result.command.push_back(c);
      ++i;
      continue;
    }
    bool append = c == '>' && i + 1 < line.size() && line[i + 1] == '>';
    i += append ? 2 : 1;
    while (i < line.size() && is_blank(line[i])) ++i;
    std::size_t start = i;
    // The name also ends at the next redirection or pipe sign, so "<<" finds an empty name at its
    // first sign and clears ok.
    while (i < line.size() && !is_blank(line[i]) && line[i] != '<' && line[i] != '>' &&
           line[i] != '|')
      ++i;
    std::string name(line.substr(start, i - start));
    if (name.empty()) result.ok = false;
    // A later redirection of the same direction replaces the earlier one, its append flag
    // included: "A >>X >Y" writes to Y without appending.
    if (c == '>') {
      result.redirections.has_output = true;
      result.redirections.append = append;
      result.redirections.output = std::move(name);
    } else {
      result.redirections.has_input = true;
      result.redirections.input = std::move(name);
    }
  }
  // Text behind a file name still belongs to the command: "SORT <IN /R" leaves "SORT  /R".
  // Trimming removes the blank that "DIR >OUT" leaves at the end.
  result.command = std::string(trim_right(result.command));
  return result;
}

}  // namespace platform::batch
