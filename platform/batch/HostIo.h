#pragma once
// The few OS calls the built-in interpreter makes itself: the rest of it is
// the same on every host. platform/posix/HostIo.cpp serves POSIX,
// platform/windows/HostIo.cpp serves Windows; the build picks one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::batch {

// Opens an existing file as a program's standard input; programs started
// later do not inherit it. The descriptor, or -1.
int open_input(const std::string& host_path);

// Opens the null device as a program's standard input; -1 when it cannot.
int open_null_input();

// Closes a descriptor the interpreter opened; false when the close failed
// (for a file written, the last data may not have reached it).
bool close_descriptor(int fd);

// A file for reading and writing that lives only while it is open (kept in
// memory where the host can); programs started later do not inherit it. -1 when none.
int open_memory_file();

// Moves an open file's position back to its start; false when that failed.
bool rewind_descriptor(int fd);

// Reads up to size bytes at the file's position: how many, 0 at its end, or
// -1 (errno tells why; EINTR: try again).
long read_descriptor(int fd, char* buffer, std::size_t size);

// A host program's output as it goes to the console (whose line end the
// host's runtime adds itself).
std::string console_text(std::string program_output);

// The process's current directory; empty when it cannot be had.
std::string current_directory();

// The directory a run started in, held so as to go back to it when the run ends.
class StartDirectory {
 public:
  // Holds the current directory; known() tells whether that worked.
  StartDirectory();
  ~StartDirectory();
  StartDirectory(const StartDirectory&) = delete;
  StartDirectory& operator=(const StartDirectory&) = delete;

  // Whether there is a directory to go back to.
  bool known() const;
  // Makes it current again; true when the run had left it (or where the run
  // ended cannot be told), so what is cached about the disk must be looked at again.
  bool go_back();

 private:
  struct Place;  // the host's hold on the directory
  std::unique_ptr<Place> place_;
};

// What a host path names.
enum class FileKind {
  missing,    // nothing, or nothing that can be looked at
  normal,     // a normal file
  directory,  // a directory
  other,      // anything else: a device, a pipe
};
FileKind file_kind(const std::string& host_path);

// The names in a directory, "." and ".." left out, in the host's order; none
// when it cannot be listed.
std::optional<std::vector<std::string>> directory_names(const std::string& host_dir);

// Whether a normal file without a DOS program extension (.COM, .EXE, .BAT)
// is a program the host runs: on POSIX an executable one; never on Windows,
// which knows a program by its extension alone.
bool is_host_program(const std::string& host_path);

// Whether the process's standard output is a terminal (not a pipe or a file).
bool output_is_terminal();

// Whether two names stand for the same existing file or directory.
bool same_file(const std::string& a, const std::string& b);

// Whether a directory is the current one.
bool is_current_directory(const std::string& host_dir);

// How many leading characters of a host path name its root ("/", "C:/"); 0 for a relative one.
std::size_t root_length(const std::string& host_path);

// What a copy takes over from its source.
struct SourceAttributes {
  unsigned mode = 0666;     // permission bits a target made afresh gets (POSIX)
  std::int64_t time = 0;    // last write time in host units: POSIX seconds, Windows 100 ns ticks
  std::int64_t time_ns = 0; // the nanoseconds to POSIX seconds (0 on Windows)
};

// The attributes of an existing file; false when it cannot be looked at.
bool source_attributes(const std::string& host_path, SourceAttributes& out);

// Gives the open file the source's last write time; false when that failed.
bool set_write_time(int fd, const SourceAttributes& source);

// The size of an open file; -1 when it cannot be had.
std::int64_t descriptor_size(int fd);

// Cuts an open file back to size bytes; false when that failed.
bool cut_back(int fd, std::int64_t size);

// Removes a file; false when that failed.
bool remove_file(const std::string& host_path);

// Renames a file as Ren does; false when that failed.
bool rename_file(const std::string& from, const std::string& to);

// Makes a directory the current one; false when that failed.
bool change_directory(const std::string& host_dir);

// Makes a new directory; false when that failed.
bool make_directory(const std::string& host_dir);

// Removes an empty directory; false when that failed.
bool remove_directory(const std::string& host_dir);

}  // namespace platform::batch
