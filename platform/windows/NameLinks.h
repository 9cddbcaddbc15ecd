#pragma once
// Links among the entries of a Windows directory: symbolic links and
// junctions, the reparse points that name another place and hold no data of
// their own. Other reparse points (a cloud file's placeholder, a
// deduplicated file) hold the user's data: they are files, never links.
#include <string>

namespace platform::windows {

// What a link stands for: no link at all, a link made as a file's, or one
// made as a directory's (a directory symbolic link or a junction).
enum class LinkKind { none, file, directory };

// The kind of link an entry is, from its attributes and its reparse tag (as
// FindFirstFileW gives them).
LinkKind link_kind(unsigned long attributes, unsigned long reparse_tag);

// The kind of link the entry at a host path is (never followed); none when
// there is no entry or it is no link.
LinkKind link_at(const std::string& host_path);

// Removes the link at a host path, never what it names; false when there is
// no link there or it stays.
bool remove_link_at(const std::string& host_path);

}  // namespace platform::windows
