#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform::batch {

class Environment;

// Blank and tab separate words on a DOS command line.
bool is_blank(char c);
std::string_view trim_left(std::string_view text);
std::string_view trim_right(std::string_view text);
std::string_view trim(std::string_view text);

// The words of a text, split at blanks and tabs.
std::vector<std::string> split_words(std::string_view text);
// The items of a batch parameter list or a For set: blanks, tabs, ',', ';'
// and '=' separate them, as COMMAND.COM splits both.
std::vector<std::string> split_params(std::string_view text);
// The first word of a text and what follows it (not trimmed).
struct WordAndRest {
  std::string word;
  std::string_view rest;
};
WordAndRest first_word(std::string_view text);

// The words of a text as cmd.exe and the C runtime take file names and
// arguments: a blank inside double quotes does not split, and the quotes
// are not part of the word ("C:\My Code\MAIN" is one word, C:\My Code\MAIN).
// TRELK quotes every path with a blank it writes; DOS never had quotes, so a
// line without them splits as before.
std::vector<std::string> split_arguments(std::string_view text);
// The first such word of a text and what follows it (not trimmed).
WordAndRest first_argument(std::string_view text);

// Expands a batch line the way COMMAND.COM does before anything else: "%%"
// is a percent sign, "%0" to "%9" the batch parameters, "%NAME%" the
// variable's value (empty when unset); a "%" with no partner is dropped.
std::string expand_percents(std::string_view line, const std::vector<std::string>& params,
                            const Environment& env);

// The redirections of one command line.
struct Redirections {
  bool has_output = false;
  bool append = false;  // ">>" rather than ">"
  std::string output;
  bool has_input = false;
  std::string input;
};

// A command line with its redirections taken out: the command text is what
// is left, trailing blanks removed; ok is false when an operator names no file.
struct SplitLine {
  std::string command;
  Redirections redirections;
  bool ok = true;
};
SplitLine split_redirections(std::string_view line);

}  // namespace platform::batch
