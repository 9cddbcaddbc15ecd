/*
 * Matches and builds file names by DOS wildcard rules. Apart from has_wildcards(), the public
 * functions split names at the last dot and treat base name and extension separately, so a star in
 * one never reaches into the other. match_part() and apply_part() handle a single part, and their
 * callers combine the two results.
 */
#include "platform/batch/DosWildcard.h"

#include "platform/DosPath.h"

namespace platform::batch {

namespace {

// Base name and extension (without its dot); has_dot tells "X." from "X".
struct NameParts {
  std::string_view base;
  std::string_view ext;
  bool has_dot = false;
};

NameParts split(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}, false};
  return {name.substr(0, dot), name.substr(dot + 1), true};
}

bool match_part(std::string_view pattern, std::string_view text) {
  std::size_t j = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (j < text.size()) ++j;
      continue;
    }
    if (j >= text.size() || dos_upper(text[j]) != dos_upper(p)) return false;
    ++j;
  }
  return j == text.size();
}

std::string apply_part(std::string_view pattern, std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char p = pattern[i];
    if (p == '*') {
      // Places count alike in pattern and text, so "AB*" turns "main" into "ABin".
      if (i < text.size()) out.append(text.substr(i));
      break;
    }
    if (p == '?') {
      if (i < text.size()) out.push_back(text[i]);
      continue;
    }
    out.push_back(p);
  }
  return out;
}

}  // namespace

bool has_wildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  NameParts p = split(pattern);
  NameParts n = split(name);
  return match_part(p.base, n.base) && match_part(p.ext, n.ext);
}

bool matches_everything(std::string_view pattern) {
  NameParts p = split(pattern);
  // A bare "*" fails here, since its extension is empty.
  return !p.base.empty() && p.base[0] == '*' && !p.ext.empty() && p.ext[0] == '*';
}

std::string apply_wildcard_name(std::string_view pattern, std::string_view name) {
  NameParts p = split(pattern);
  NameParts n = split(name);
  std::string out = apply_part(p.base, n.base);
  if (p.has_dot) {
    std::string ext = apply_part(p.ext, n.ext);
    // An empty extension leaves no dot behind: "*.*" keeps "README" as it is.
    if (!ext.empty()) out += "." + ext;
  }
  return out;
}

}  // namespace platform::batch
