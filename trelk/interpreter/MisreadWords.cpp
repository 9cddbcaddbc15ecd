#include "trelk/interpreter/MisreadWords.h"

#include <string>

#include "trelk/core/Diagnostics.h"
#include "trelk/core/RunState.h"

namespace trelk {

namespace {

// Commands shorter than this (DOS, INC, EXT, "}") are too close to ordinary
// linker words for a near miss to mean anything.
constexpr std::size_t SHORTEST_NEAR_MISS = 4;

// Linker words that are one letter from a command and mean what they say.
constexpr std::string_view LINKER_WORDS[] = {"BLINKER"};

// What became of the line, for the end of a warning.
std::string fate(bool passed, bool sentence) {
  std::string out = passed ? "the line is passed to the linker" : "the line is dropped";
  if (sentence) out[0] = 'T';
  return out;
}

}  // namespace

bool one_letter_apart(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  std::size_t front = 0;
  while (front < a.size() && a[front] == b[front]) ++front;
  std::size_t back = 0;
  while (back < a.size() - front && a[a.size() - 1 - back] == b[b.size() - 1 - back]) ++back;
  // What differs is one letter of b, and at most one of a in its place.
  return b.size() - front - back == 1 && a.size() - front - back <= 1;
}

void warn_if_misread(RunState& rs, bool passed, std::span<const std::string_view> commands) {
  const std::string& word = rs.line.command_word;
  if (const std::size_t tab = word.find('\t'); tab != std::string::npos) {
    // Only a command next to the tab tells what was meant; other text with
    // a tab in it is the linker's, or no command file at all.
    const std::size_t after = word.find_first_not_of('\t', tab);
    const std::string before_tab = word.substr(0, tab);
    const std::string behind_tab =
        tab == 0 && after != std::string::npos ? word.substr(after, word.find('\t', after) - after) : "";
    for (std::string_view command : commands) {
      std::string text;
      if (!before_tab.empty() && command == before_tab)
        text = "a tab after " + before_tab;
      else if (!behind_tab.empty() && command == behind_tab)
        text = "a tab before " + behind_tab;
      else
        continue;
      emit_warning(rs, text + ": only a blank ends a command word, so this is no " + std::string(command) +
                           " line; " + fate(passed, false) + ".");
      return;
    }
    return;
  }
  for (std::string_view linker_word : LINKER_WORDS)
    if (word == linker_word) return;
  for (std::string_view command : commands) {
    if (command.size() < SHORTEST_NEAR_MISS || !one_letter_apart(word, command)) continue;
    emit_warning(rs, "unknown command " + word + ": did you mean " + std::string(command) + "? " +
                         fate(passed, true) + ".");
    return;
  }
}

}  // namespace trelk
