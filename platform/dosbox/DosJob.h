#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace platform::batch {

// What the launcher (TRELKRUN.COM) inside DOSBox is asked to do: the
// program, its environment and the files of its handles, all as DOS names.
struct DosJob {
  std::vector<std::pair<std::string, std::string>> environment;  // NAME, value, in this order
  std::string program;  // "C:\BIN\CLIPPER.EXE"
  std::string tail;     // the command tail as DOS hands it over (at most 126 bytes)
  std::string input;    // handle 0
  std::string output;   // handle 1; empty: the console file
  std::string console;  // handle 2, and what the program shows through the BIOS
  std::string screen;   // where its final text screen goes
  std::string status;   // where the launcher says why it stopped the program
  std::string rescan;   // the letters of the drives to read afresh ("CY")
  std::string current;  // the current drive and directory ("C:\SUB")
  std::string result;   // where the exit code goes when the program has ended
  std::string clock;    // the host's local date and time, "2026 12 31 23 59 58"
};

// The largest environment block DOSBox's DOS hands to a program: 32 KB, less
// the room it keeps free behind the variables for the program's name.
constexpr std::size_t MAX_ENVIRONMENT_BLOCK = 32768 - 83;

// The bytes of the job's environment block: "NAME=value" and a NUL for each
// variable, and the NUL that ends the block.
std::size_t environment_block_size(const DosJob& job);

// JOB.DAT as the launcher reads it: the environment block, then the eleven
// names and texts, each ended by a NUL.
std::string job_file_bytes(const DosJob& job);

}  // namespace platform::batch
