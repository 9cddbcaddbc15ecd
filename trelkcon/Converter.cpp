#include "trelkcon/Converter.h"

#include "platform/CommandLineWord.h"
#include "platform/DosPath.h"
#include "trelkcon/LineConverter.h"

namespace trelkcon {

namespace {

constexpr const char* PROGRAM = "TRELKCON";
constexpr const char* VERSION = "v4.1";
constexpr const char* RELEASE_DATE = "04/26/90";
constexpr const char* MAKER = "the TRELK developers";
constexpr const char* DEFAULT_INPUT = ".\\TRELK.TKL";

std::string banner() {
  return std::string(PROGRAM) + "  " + VERSION + ",  " + RELEASE_DATE + "  " + MAKER +
         ".  TRELK script file conversion utility.\n";
}

// Follows the two line ends every run starts with.
void print_usage(platform::Platform& os) {
  os.print("\n\n");
  os.print(banner());
  static const char* const lines[] = {
      " ",
      "  Syntax:  TRELKCON [<command_file>[.<ext>]",
      " ",
      "    <command_file> - the name of a file containing TRELK commands,",
      "                     or a PLINK86/BLINKER script.",
      " ",
      "    .<ext>         - the extension of the old script file (default is .TKL).",
      " ",
      "                     If the extension of the old file is .TKL then the new",
      "                     file will have an extension of .TKX otherwise the new",
      "                     extension will be .TKL.",
      " ",
  };
  for (const char* line : lines) {
    os.print(line);
    os.print("\n");
  }
}

// The input path with another extension: drive, directory and base name kept.
std::string with_extension(const platform::PathParts& parts, const char* extension) {
  return parts.drive + parts.directory + parts.base + extension;
}

// Converts the input file into the temporary file, then moves the files into
// place. Returns the exit status. The input path is upper case already, so
// its extension compares as it stands.
int convert(platform::Platform& os, const std::string& input_path) {
  platform::PathParts parts = platform::split_path(input_path);
  std::string temporary = with_extension(parts, ".TK$");
  std::string backup = with_extension(parts, ".TKX");
  std::string result = with_extension(parts, ".TKL");

  auto in = os.open_read(input_path);
  if (!in) {
    os.print("Unable to open command file: " + input_path + "\n");
    return 1;
  }
  os.print(std::string("[") + PROGRAM + "] Converting file to TRELK " + VERSION + " command file format...");

  // From here an interrupt no longer ends the process on the spot: the
  // conversion stops at the next line and its incomplete file goes.
  os.catch_interrupts();
  // An input that is itself named .TK$ would be truncated by creating the
  // temporary file: refuse rather than lose the original text.
  std::unique_ptr<platform::TextWriter> out;
  if (parts.extension != ".TK$") out = os.create(temporary);
  if (!out) {
    os.print("\nUnable to open temporary conversion file: " + temporary + ".\n");
    return 1;
  }
  while (os.interrupt_signal() == 0) {
    auto line = read_line(*in);
    if (!line) break;
    out->write(convert_line(*line));
    out->write("\n");
  }
  bool stored = out->close();
  const std::string reason = out->failure_reason();
  in.reset();
  if (const int sig = os.interrupt_signal(); sig != 0) {
    os.remove(temporary);
    os.print("\nInterrupted; the incomplete conversion file " + temporary + " is removed.\n");
    return 128 + sig;
  }
  if (!stored) {
    // An incomplete conversion is of no use to anybody: it goes. (The input
    // is never the temporary file, see above.)
    os.remove(temporary);
    os.print("\nUnable to write temporary conversion file: " + temporary + ".\n");
    if (!reason.empty()) os.print(reason + "\n");
    return 1;
  }
  os.print("\n");

  if (parts.extension == ".TKL") {
    if (!os.rename(input_path, backup)) {
      os.print("Unable to rename original file " + input_path + " to " + backup + "\n");
      return 1;
    }
    os.print(std::string("[") + PROGRAM + "] Original file " + input_path + " renamed to " + backup + "\n");
  }
  if (!os.rename(temporary, result)) {
    os.print("Unable to rename temporary file " + temporary + " to " + result + "\n");
    return 1;
  }
  os.print(std::string("[") + PROGRAM + "] Conversion complete in file " + result + "\n");
  // Once the original has its new name the conversion is finished rather
  // than left half moved; the interrupt still shows in the status.
  if (const int sig = os.interrupt_signal(); sig != 0) return 128 + sig;
  return 0;
}

}  // namespace

int run_trelkcon(platform::Platform& os, const std::vector<std::string>& args) {
  const std::string_view gnu = platform::gnu_request(args);
  if (gnu == "--version") {
    os.print(std::string("trelkcon ") + TRELK_VERSION + "\n");
    return 0;
  }
  std::string input_path = DEFAULT_INPUT;
  // Only the first argument counts; "/" or "-" with anything but "?" converts
  // the default file, unless the argument is a host absolute path.
  bool named = false;
  os.print("\n\n");
  if (args.size() < 2 || gnu == "--help") {
    print_usage(os);
    return 0;
  }
  const std::string& first = args[1];
  if (!first.empty() && (first[0] == '/' || first[0] == '-') && !platform::is_host_absolute_path(os, first)) {
    if (first.size() == 1 || first[1] == '?') {
      print_usage(os);
      return 0;
    }
  } else {
    named = true;
  }
  os.print(banner());
  os.print("\n");
  if (named) {
    platform::PathParts parts = platform::split_path(platform::dos_upper(first));
    input_path = with_extension(parts, parts.extension.empty() ? ".TKL" : parts.extension.c_str());
  }
  return convert(os, input_path);
}

}  // namespace trelkcon
