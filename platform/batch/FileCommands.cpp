// Copy, Erase/Del, Type, Ren, Cd, Md and Rd. They report failures on the
// command's output, as COMMAND.COM does, and leave ERRORLEVEL as it was.
#include <cstdlib>

#include "platform/DosPath.h"
#include "platform/host/HostFile.h"
#include "platform/host/HostPaths.h"
#include "platform/batch/DosWildcard.h"
#include "platform/batch/FilePattern.h"
#include "platform/batch/HostIo.h"
#include "platform/batch/LineText.h"
#include "platform/batch/Session.h"

namespace platform::batch {

namespace {

// Copy, Erase and Type switches (/A, /B, /V, /Y, /-Y, /P) change nothing here.
bool is_switch(std::string_view word) {
  std::string w = dos_upper(word);
  return w == "/A" || w == "/B" || w == "/V" || w == "/Y" || w == "/-Y" || w == "/P";
}

std::vector<std::string> words_without_switches(std::string_view text) {
  std::vector<std::string> out;
  for (std::string& w : split_arguments(text))
    if (!w.empty() && !is_switch(w)) out.push_back(std::move(w));
  return out;
}

// Writes a Copy's target. A target that could not be written whole does not
// stay: a new or overwritten one is removed (a half file must never pass
// for a copy, nor a 0-byte one for the error marker), one appended to is cut
// back to what it held. source, when given, gives the target's stamp.
bool store_copy(const std::string& target, std::string_view data, bool append, const SourceAttributes* source) {
  int fd = open_host_output(target, append, source != nullptr ? source->mode : 0666);
  if (fd < 0) return false;
  std::int64_t before = descriptor_size(fd);
  bool ok = before >= 0;
  ok = ok && write_host_fd(fd, data);
  if (ok && source != nullptr) ok = set_write_time(fd, *source);
  if (!ok && append && before >= 0) {
    if (!cut_back(fd, before)) {
      // Nothing more can be done for it; the failure is reported all the same.
    }
  }
  ok = close_descriptor(fd) && ok;
  if (!ok && !append) remove_partial_host_file(target);
  return ok;
}

// Copies one file; the copy keeps the source's time stamp, as DOS's does.
bool copy_one(const std::string& from, const std::string& to) {
  SourceAttributes source;
  if (!source_attributes(from, source)) return false;
  std::optional<std::string> data = read_host_file(from);
  if (!data) return false;
  return store_copy(to, *data, false, &source);
}

std::string directory_of(const std::string& host_path) {
  std::size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash + 1 == root_length(host_path)) return host_path.substr(0, slash + 1);  // "/" or "C:/", not "C:"
  return host_path.substr(0, slash);
}

bool ends_with_separator(std::string_view pattern) {
  return !pattern.empty() && (pattern.back() == '\\' || pattern.back() == '/' || pattern.back() == ':');
}

}  // namespace

void Session::cmd_copy(std::string_view rest) {
  // Sources joined by "+" are combined into one file; the last word is the target.
  std::vector<std::string> items;
  std::vector<bool> joins;  // joins[i]: item i was joined to the one before it by "+"
  bool pending_plus = false;
  std::string current;
  auto flush_item = [&] {
    if (current.empty()) return;
    joins.push_back(pending_plus && !items.empty());
    items.push_back(current);
    current.clear();
    pending_plus = false;
  };
  // Words end items; a "+" inside or between words joins them. A quoted
  // name keeps its blanks.
  for (const std::string& w : words_without_switches(rest)) {
    for (char c : w) {
      if (c == '+') {
        flush_item();
        pending_plus = true;
      } else {
        current.push_back(c);
      }
    }
    flush_item();
  }
  if (items.empty()) {
    out_.line("Required parameter missing");
    return;
  }
  std::size_t source_count = 1;
  while (source_count < items.size() && joins[source_count]) ++source_count;
  if (items.size() > source_count + 1) {
    out_.line("Too many parameters");
    return;
  }
  bool combine = source_count > 1;
  std::string target_spec = items.size() > source_count ? items[source_count] : std::string();

  std::vector<MatchedFile> sources;
  for (std::size_t i = 0; i < source_count; ++i) {
    std::string pattern = items[i];
    if (auto device = unavailable_device(pattern)) {
      console_.line(device_not_available(*device));
      continue;
    }
    if (!has_wildcards(pattern) && resolve_directory(paths_, pattern)) pattern = without_trailing_separators(pattern) + "\\*.*";
    std::vector<MatchedFile> found = expand_file_pattern(paths_, pattern);
    if (found.empty()) out_.line("File not found - " + items[i]);
    for (MatchedFile& f : found) sources.push_back(std::move(f));
  }
  int copied = 0;
  auto report = [&] { out_.line("        " + std::to_string(copied) + " file(s) copied"); };
  if (sources.empty()) {
    report();
    return;
  }

  // Where each source goes.
  enum class Mode { Directory, Pattern, File, Null, Console } mode;
  std::string target_dir;
  std::string target_file;
  std::string pattern;
  if (target_spec.empty()) {
    mode = Mode::Directory;
    target_dir = ".";
  } else if (names_device(target_spec, "NUL")) {
    mode = Mode::Null;
  } else if (names_device(target_spec, "CON")) {
    mode = Mode::Console;
  } else if (auto device = unavailable_device(target_spec)) {
    console_.line(device_not_available(*device));
    report();
    return;
  } else if (auto dir = resolve_directory(paths_, target_spec)) {
    mode = Mode::Directory;
    target_dir = *dir;
  } else if (ends_with_separator(target_spec)) {
    out_.line("Invalid directory");
    report();
    return;
  } else if (has_wildcards(split_pattern(target_spec).name)) {
    PatternParts parts = split_pattern(target_spec);
    auto dir = resolve_directory(paths_, parts.directory);
    if (!dir) {
      out_.line("Invalid directory");
      report();
      return;
    }
    mode = Mode::Pattern;
    target_dir = *dir;
    pattern = parts.name;
  } else {
    auto host = paths_.resolve_for_create(target_spec);
    if (!host) {
      out_.line("File creation error - " + target_spec);
      report();
      return;
    }
    mode = Mode::File;
    target_file = *host;
    combine = combine || sources.size() > 1;  // several files into one are combined
  }

  if (mode == Mode::Null) {
    copied = static_cast<int>(sources.size());
    report();
    return;
  }
  if (mode == Mode::Console) {
    // The console is CON whatever the line's output: the files show there,
    // the count goes where the line sends its output.
    for (const MatchedFile& src : sources) {
      std::optional<std::string> data = read_host_file(src.host_path);
      if (!data) {
        out_.line("File not found - " + src.shown);
        continue;
      }
      std::size_t eof = data->find('\x1a');  // a text's end, as Type shows it
      if (eof != std::string::npos) data->resize(eof);
      console_.bytes(*data);
      ++copied;
    }
    report();
    return;
  }
  if (combine && mode == Mode::File) {
    // Combining onto the first source appends the others to it.
    bool append = same_file(sources.front().host_path, target_file);
    std::string data;
    for (std::size_t i = append ? 1 : 0; i < sources.size(); ++i) {
      if (same_file(sources[i].host_path, target_file)) {
        out_.line("Content of destination lost before copy");
        continue;
      }
      if (std::optional<std::string> part = read_host_file(sources[i].host_path)) data += *part;
    }
    bool ok = store_copy(target_file, data, append, nullptr);
    note_written(target_file);  // also when it failed: the listing follows the disk
    if (!ok)
      out_.line("File creation error - " + target_spec);
    else
      copied = 1;
    report();
    return;
  }
  for (const MatchedFile& src : sources) {
    std::string target;
    if (mode == Mode::Directory)
      target = host_join(target_dir, src.host_name);
    else if (mode == Mode::Pattern)
      target = host_join(target_dir, apply_wildcard_name(pattern, src.host_name));
    else
      target = target_file;
    if (mode != Mode::File) {
      // An existing file of that name in another letter case is the one overwritten.
      std::string dos_dir = mode == Mode::Directory ? target_spec : split_pattern(target_spec).directory;
      std::string dos_name = target.substr(target.find_last_of('/') + 1);
      std::string written = dos_dir.empty()                ? dos_name
                            : ends_with_separator(dos_dir) ? dos_dir + dos_name
                                                           : dos_dir + "\\" + dos_name;
      if (auto existing = paths_.resolve_existing(written)) target = *existing;
    }
    if (same_file(src.host_path, target)) {
      out_.line("File cannot be copied onto itself");
      continue;
    }
    bool ok = copy_one(src.host_path, target);
    note_written(target);  // also when it failed: the listing follows the disk
    if (!ok) {
      out_.line("File creation error - " + target_spec);
      continue;
    }
    ++copied;
  }
  report();
}

void Session::cmd_erase(std::string_view rest) {
  std::vector<std::string> patterns = words_without_switches(rest);
  if (patterns.empty()) {
    out_.line("Required parameter missing");
    return;
  }
  for (const std::string& written : patterns) {
    std::string pattern = written;
    if (!has_wildcards(pattern) && resolve_directory(paths_, pattern))
      pattern = without_trailing_separators(pattern) + "\\*.*";
    if (matches_everything(split_pattern(pattern).name)) {
      // The whole directory goes only when the user says so, as on DOS.
      Output::console().line("All files in directory will be deleted!");
      Output::console().line("Are you sure (Y/N)?");
      std::string answer = read_answer();
      std::string_view a = trim(answer);
      if (a.empty() || (a[0] != 'Y' && a[0] != 'y')) continue;
    }
    std::vector<MatchedFile> files = expand_file_pattern(paths_, pattern);
    if (files.empty()) {
      out_.line("File not found");
      continue;
    }
    for (const MatchedFile& f : files) {
      if (remove_file(f.host_path))
        paths_.note_removed(f.host_path);
      else
        out_.line("Access denied - " + f.shown);
    }
  }
}

void Session::cmd_type(std::string_view rest) {
  std::vector<std::string> words = words_without_switches(rest);
  if (words.empty()) {
    out_.line("Required parameter missing");
    return;
  }
  if (names_device(words[0], "NUL")) return;  // the null device reads as empty
  if (auto device = unavailable_device(words[0])) {
    console_.line(device_not_available(*device));
    return;
  }
  auto host = has_wildcards(words[0]) ? std::nullopt : paths_.resolve_existing(words[0]);
  std::optional<std::string> data;
  if (host && is_normal_file(*host)) data = read_host_file(*host);
  if (!data) {
    out_.line("File not found - " + words[0]);
    return;
  }
  std::size_t eof = data->find('\x1a');
  if (eof != std::string::npos) data->resize(eof);
  out_.bytes(*data);
}

void Session::cmd_rename(std::string_view rest) {
  std::vector<std::string> words = split_arguments(rest);
  if (words.size() < 2) {
    out_.line("Required parameter missing");
    return;
  }
  const std::string& new_name = words[1];
  if (new_name.find_first_of("\\/:") != std::string::npos) {
    out_.line("Invalid parameter");
    return;
  }
  std::vector<MatchedFile> files = expand_file_pattern(paths_, words[0]);
  if (files.empty()) {
    out_.line("Duplicate file name or file not found");
    return;
  }
  std::string dos_dir = split_pattern(words[0]).directory;
  for (const MatchedFile& f : files) {
    std::string name = has_wildcards(new_name) ? apply_wildcard_name(new_name, f.host_name) : new_name;
    std::string target = host_join(directory_of(f.host_path), name);
    auto existing = paths_.resolve_existing(dos_dir + name);
    if (name.empty() || (existing && !same_file(*existing, f.host_path))) {
      out_.line("Duplicate file name or file not found");
      continue;
    }
    if (!rename_file(f.host_path, target)) {
      out_.line("Duplicate file name or file not found");
      continue;
    }
    paths_.note_removed(f.host_path);
    paths_.note_created(target);
  }
}

void Session::cmd_cd(std::string_view rest) {
  std::string_view arg = trim(rest);
  if (arg.empty() || (arg.size() == 2 && arg[1] == ':')) {
    out_.line(prompt().substr(0, prompt().size() - 1));
    return;
  }
  auto dir = resolve_directory(paths_, first_argument(arg).word);
  if (!dir || !change_directory(*dir)) {
    out_.line("Invalid directory");
    return;
  }
  paths_.forget_all();
}

void Session::cmd_md(std::string_view rest) {
  std::string arg = first_argument(rest).word;
  if (arg.empty()) {
    out_.line("Required parameter missing");
    return;
  }
  auto host = paths_.resolve_for_create(without_trailing_separators(arg));
  if (!host || !make_directory(*host)) {
    out_.line("Unable to create directory");
    return;
  }
  paths_.note_created(*host);
}

void Session::cmd_rd(std::string_view rest) {
  std::string arg = first_argument(rest).word;
  if (arg.empty()) {
    out_.line("Required parameter missing");
    return;
  }
  auto dir = resolve_directory(paths_, arg);
  if (dir && is_current_directory(*dir)) {
    out_.line("Attempt to remove current directory - " + arg);
    return;
  }
  if (!dir || !remove_directory(*dir)) {
    out_.line("Invalid path, not directory,");
    out_.line("or directory not empty");
    return;
  }
  paths_.note_removed(*dir);
}

}  // namespace platform::batch
