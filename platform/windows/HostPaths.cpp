// Windows twin of platform/posix/HostPaths.cpp. A DOS path is a Windows path here:
// "X:" is the drive itself, "\" the root of the current drive, and the file
// system already matches names case-insensitively. What stays of the POSIX
// model is the listing cache: each directory is read once per run with
// FindFirstFile/FindNextFile, which gives every entry's name as stored, its
// kind and its last-write time, so that a lookup or a stamp is a hash probe.
//
// Host paths are absolute Windows paths with "/" between components
// ("C:/WORK/main.prg", "//server/share/x"): every Win32 call takes them, and
// the shared batch code that cuts and joins host paths at "/" works unchanged.
#include "platform/host/HostPaths.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "platform/DosPath.h"
#include "platform/windows/NameLinks.h"
#include "platform/windows/WideNames.h"

namespace platform {

namespace {

// What a directory entry is; a link is what it names, and one whose target
// is gone is neither file nor directory.
enum class Kind { file, directory, other };

// One entry of a cached listing: the name as stored on disk, its kind, and
// its stamp once known (the listing gives it; a write makes it stale).
struct Entry {
  std::string name;
  Kind kind = Kind::file;
  std::optional<FileStamp> stamp;
  bool stamp_known = false;
  bool stamp_counted = false;  // handed out since it was last read from the disk
};

// A directory's entries keyed by upper-cased name; `ok` is false when the
// directory could not be listed (it then counts as absent).
struct Listing {
  bool ok = false;
  std::unordered_map<std::string, Entry> entries;
};

// An entry found by a walk: its host path and kind.
struct Found {
  std::string host;
  Kind kind;
};

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The DOS stamp of a file time, in the local time of that moment (as the
// POSIX layer's localtime gives it, daylight saving time included).
// The full-precision time goes along, in nanoseconds since 1970 (a FILETIME
// counts 100 ns from 1601).
std::optional<FileStamp> stamp_of(const FILETIME& written) {
  SYSTEMTIME utc, local;
  if (!::FileTimeToSystemTime(&written, &utc)) return std::nullopt;
  if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return std::nullopt;
  FileStamp stamp = make_stamp(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond);
  ULARGE_INTEGER ticks;
  ticks.LowPart = written.dwLowDateTime;
  ticks.HighPart = written.dwHighDateTime;
  stamp.written_ns = (static_cast<std::int64_t>(ticks.QuadPart) - 116444736000000000LL) * 100;
  return stamp;
}

// Characters that never stand in a name that is looked up: the wildcards
// (FindFirstFile would expand them, "<", ">" and '"' included), the pipe, and a
// ":" anywhere but after a drive letter (an alternate data stream).
bool has_forbidden_characters(std::string_view dos) {
  for (std::size_t i = 0; i < dos.size(); ++i) {
    char c = dos[i];
    if (c == '\0' || c == '*' || c == '?' || c == '<' || c == '>' || c == '"' || c == '|') return true;
    if (c == ':' && i != 1) return true;
  }
  return false;
}

// The absolute host form of a path (DOS text, or a host path when `host`):
// Windows resolves ".", "..", the current directory and the current
// directory of another drive ("X:NAME"), and drops trailing periods and
// blanks of names, as DOS does. None for device names ("NUL", "C:\DIR\CON")
// and other paths that name no file. The result is UTF-8 and may be longer
// than the classic limit.
std::optional<std::string> full_path(std::string_view path, bool host) {
  if (path.empty() || has_forbidden_characters(path)) return std::nullopt;
  std::wstring in = host ? windows::wide_host(path) : windows::wide_dos(path);
  if (in.empty()) return std::nullopt;
  std::wstring wide(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetFullPathNameW(in.c_str(), static_cast<DWORD>(wide.size()), wide.data(), nullptr);
    if (n == 0) return std::nullopt;
    if (n < wide.size()) {
      wide.resize(n);
      break;
    }
    wide.resize(n + 1);
  }
  std::string out = windows::host_from_wide(wide);
  for (char& c : out)
    if (c == '\\') c = '/';
  if (out.compare(0, 4, "//./") == 0 || out.compare(0, 4, "//?/") == 0) return std::nullopt;
  bool drive = out.size() >= 3 && out[1] == ':' && out[2] == '/';
  bool unc = out.size() > 2 && out[0] == '/' && out[1] == '/';
  if (!drive && !unc) return std::nullopt;
  return out;
}

// How long the root of an absolute host path is: "C:/" or "//server/share".
std::size_t root_length(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':') return 3;
  std::size_t server_end = path.find('/', 2);
  if (server_end == std::string::npos) return path.size();
  std::size_t share_end = path.find('/', server_end + 1);
  return share_end == std::string::npos ? path.size() : share_end;
}

// The parent directory of a host path that is not a root.
std::string host_parent(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::size_t root = root_length(path);
  return path.substr(0, slash < root ? root : slash);
}

std::string host_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string join_host(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

// A path without the separators at its end, the root's own excepted; says
// whether there were any (then the path must name a directory).
bool cut_trailing_separators(std::string& path) {
  bool had = false;
  std::size_t root = root_length(path);
  while (path.size() > root && path.back() == '/') {
    path.pop_back();
    had = true;
  }
  return had;
}

// An entry of this name, these attributes and this last-write time, as a
// listing gives them. A link (the listing describes the link itself) is
// taken as what it names, as a lookup through it finds it: the stamp of a
// source reached by a link is its target's.
Entry entry_of(const std::string& path, DWORD attributes, DWORD reparse_tag, const FILETIME& written) {
  Entry e;
  e.name = host_name(path);
  e.stamp_known = true;
  if (windows::link_kind(attributes, reparse_tag) != windows::LinkKind::none) {
    HANDLE target = ::CreateFileW(windows::file_name(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    const bool there = target != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(target, &info);
    if (target != INVALID_HANDLE_VALUE) ::CloseHandle(target);
    if (!there) {
      e.kind = Kind::other;
      return e;
    }
    attributes = info.dwFileAttributes;
    e.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::directory : Kind::file;
    if (e.kind == Kind::file) e.stamp = stamp_of(info.ftLastWriteTime);
    return e;
  }
  e.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::directory : Kind::file;
  if (e.kind == Kind::file) e.stamp = stamp_of(written);
  return e;
}

// The entry of a host path as the disk has it now; none when it is absent.
std::optional<Entry> read_entry(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(windows::file_name(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  // Only a reparse point needs its tag, which these attributes lack.
  DWORD tag = 0;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW(windows::file_name(path).c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      tag = found.dwReserved0;
      ::FindClose(find);
    }
  }
  return entry_of(path, data.dwFileAttributes, tag, data.ftLastWriteTime);
}

}  // namespace

struct HostPaths::Cache {
  std::unordered_map<std::string, Listing> listings;  // keyed by upper-cased host directory
  std::size_t listing_count = 0;
  std::size_t stamp_count = 0;

  // The listing of an absolute host directory, read from disk on first use.
  Listing& listing(const std::string& dir) {
    std::string key = dos_upper(dir);
    auto it = listings.find(key);
    if (it != listings.end()) return it->second;
    Listing& l = listings[key];
    ++listing_count;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW(windows::file_name(join_host(dir, "*")).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
      DWORD error = ::GetLastError();
      // An empty drive root lists nothing but is there.
      l.ok = error == ERROR_FILE_NOT_FOUND;
      // A name the system still cannot take is said, once: taken for absent
      // unsaid, it would have every source compiled again on every run.
      if (error == ERROR_FILENAME_EXCED_RANGE) {
        std::string shown = windows::narrow_dos(windows::wide_host(dir));
        for (char& c : shown)
          if (c == '/') c = '\\';
        std::fprintf(stderr, "[TRELK] Directory %s cannot be read: its name is too long.\n", shown.c_str());
      }
      return l;
    }
    l.ok = true;
    do {
      std::string name = windows::host_from_wide(data.cFileName);
      if (name == "." || name == "..") continue;
      Entry e = entry_of(join_host(dir, name), data.dwFileAttributes, data.dwReserved0, data.ftLastWriteTime);
      l.entries.emplace(dos_upper(name), std::move(e));
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return l;
  }

  // The entry of one name in a host directory, or null.
  Entry* probe(const std::string& dir, std::string_view name) {
    Listing& l = listing(dir);
    if (!l.ok) return nullptr;
    auto it = l.entries.find(dos_upper(name));
    return it == l.entries.end() ? nullptr : &it->second;
  }

  // Finds an existing file or directory. A path written with a separator at
  // its end must name a directory; a directory counts only when it can be listed.
  std::optional<Found> walk(std::string_view dos) {
    auto full = full_path(dos, false);
    if (!full) return std::nullopt;
    return walk_full(std::move(*full));
  }

  // walk() for an absolute host path.
  std::optional<Found> walk_full(std::string path) {
    bool must_be_directory = cut_trailing_separators(path);
    if (path.size() <= root_length(path)) {
      if (!listing(path).ok) return std::nullopt;
      return Found{path, Kind::directory};
    }
    std::string parent = host_parent(path);
    const Entry* e = probe(parent, host_name(path));
    if (e == nullptr) return std::nullopt;
    if (must_be_directory && e->kind != Kind::directory) return std::nullopt;
    std::string host = join_host(parent, e->name);
    if (e->kind == Kind::directory && !listing(host).ok) return std::nullopt;
    return Found{std::move(host), e->kind};
  }
};

HostPaths::HostPaths() : cache_(new Cache) {}
HostPaths::~HostPaths() { delete cache_; }

std::optional<std::string> HostPaths::resolve_existing(std::string_view dos_path) {
  auto found = cache_->walk(dos_path);
  if (!found) return std::nullopt;
  return found->host;
}

std::optional<std::string> HostPaths::resolve_file(std::string_view dos_path) {
  auto found = cache_->walk(dos_path);
  if (!found || found->kind != Kind::file) return std::nullopt;
  return found->host;
}

std::optional<std::string> HostPaths::resolve_for_create(std::string_view dos_path) {
  std::size_t cut = dos_path.size();
  while (cut > 0 && !is_separator(dos_path[cut - 1])) --cut;
  if (cut == 0 && dos_path.size() >= 2 && dos_path[1] == ':') cut = 2;
  std::string_view last = dos_path.substr(cut);
  while (!last.empty() && last.back() == '.') last.remove_suffix(1);
  if (last.empty()) return std::nullopt;
  auto full = full_path(dos_path, false);
  if (!full || cut_trailing_separators(*full) || full->size() <= root_length(*full)) return std::nullopt;
  std::string parent = host_parent(*full);
  auto dir = cache_->walk_full(parent);
  if (!dir || dir->kind != Kind::directory) return std::nullopt;
  std::string name = host_name(*full);
  if (const Entry* e = cache_->probe(dir->host, name)) return join_host(dir->host, e->name);
  return join_host(dir->host, name);
}

void HostPaths::note_created(const std::string& host_path) {
  auto path = full_path(host_path, true);
  if (!path || cut_trailing_separators(*path) || path->size() <= root_length(*path)) return;
  auto it = cache_->listings.find(dos_upper(host_parent(*path)));
  if (it == cache_->listings.end() || !it->second.ok) return;
  std::string key = dos_upper(host_name(*path));
  std::optional<Entry> now = read_entry(*path);
  if (!now) {
    it->second.entries.erase(key);
    return;
  }
  // A file made over an entry in another letter case keeps the stored spelling.
  if (auto old = it->second.entries.find(key); old != it->second.entries.end()) now->name = old->second.name;
  now->stamp_known = false;
  it->second.entries[key] = std::move(*now);
}

void HostPaths::note_removed(const std::string& host_path) {
  auto path = full_path(host_path, true);
  if (!path) return;
  cut_trailing_separators(*path);
  std::string key = dos_upper(*path);
  if (path->size() > root_length(*path)) {
    auto it = cache_->listings.find(dos_upper(host_parent(*path)));
    if (it != cache_->listings.end()) it->second.entries.erase(dos_upper(host_name(*path)));
  }
  // A removed directory takes its own cached listings and those below it along.
  std::string below = key + "/";
  for (auto l = cache_->listings.begin(); l != cache_->listings.end();) {
    if (l->first == key || l->first.compare(0, below.size(), below) == 0)
      l = cache_->listings.erase(l);
    else
      ++l;
  }
}

void HostPaths::note_written(const std::string& host_path) {
  auto path = full_path(host_path, true);
  if (!path || path->size() <= root_length(*path)) return;
  auto it = cache_->listings.find(dos_upper(host_parent(*path)));
  if (it == cache_->listings.end()) return;
  auto e = it->second.entries.find(dos_upper(host_name(*path)));
  if (e != it->second.entries.end()) e->second.stamp_known = false;
}

// A directory's own last-write time does not tell every change on every
// Windows file system (FAT keeps none worth trusting), so after other
// programs ran every listing is read again at its next lookup.
void HostPaths::revalidate() { cache_->listings.clear(); }

// Nothing to switch: the listings are read again after every program anyway.
void HostPaths::watch_directories(bool) {}

void HostPaths::forget_all() { cache_->listings.clear(); }

// Windows matches names in any letter case itself: a directory holds no twins.
std::optional<std::string> HostPaths::case_twin_taken(std::string_view) { return std::nullopt; }

std::optional<FileStamp> HostPaths::find_first(std::string_view dos_path) {
  auto host = resolve_file(dos_path);
  if (!host) return std::nullopt;
  return stamp(*host);
}

// A listing brings every stamp of its directory at once: there is nothing
// to take ahead, and the first find_first() of a directory reads it whole.
void HostPaths::prefetch(const std::vector<StampBatch>&, TaskPool&) {}

void HostPaths::prepare_prefetch(const std::vector<StampBatch>&, TaskPool&) {}

std::optional<FileStamp> HostPaths::stamp(const std::string& host_path) {
  auto path = full_path(host_path, true);
  if (!path || cut_trailing_separators(*path) || path->size() <= root_length(*path)) return std::nullopt;
  Entry* e = cache_->probe(host_parent(*path), host_name(*path));
  if (e == nullptr || e->kind != Kind::file) return std::nullopt;
  if (!e->stamp_known) {
    std::optional<Entry> now = read_entry(*path);
    e->stamp = now && now->kind == Kind::file ? now->stamp : std::nullopt;
    e->stamp_known = true;
    e->stamp_counted = false;
  }
  if (!e->stamp_counted) {
    ++cache_->stamp_count;
    e->stamp_counted = true;
  }
  return e->stamp;
}

std::size_t HostPaths::listings() const { return cache_->listing_count; }
std::size_t HostPaths::stamps_taken() const { return cache_->stamp_count; }

}  // namespace platform
