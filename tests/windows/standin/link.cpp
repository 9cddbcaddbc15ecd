// A stand-in linker for the Windows end-to-end runs: "LINK @TRELKPER.LNK"
// reads a LINK response file (objects, program, map file, libraries; a line
// ending in "+" goes on in the next one; a name with blanks in quotes) and
// writes the program as the list of its objects' first lines. A missing or
// broken object, or a missing library, fails the link. As a linker of DOS
// heritage it reads the names in the console's code page.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A name of the response file as the wide file functions take it.
std::wstring wide_name(const std::string& name) {
  UINT cp = ::GetConsoleOutputCP();
  if (cp == 0) cp = ::GetOEMCP();
  int n = ::MultiByteToWideChar(cp, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(cp, 0, name.data(), static_cast<int>(name.size()), out.data(), n);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] != '@') {
    std::printf("LINK: usage: LINK @responsefile\n");
    return 2;
  }
  std::ifstream response(argv[1] + 1, std::ios::binary);
  if (!response) {
    std::printf("LINK: cannot open %s\n", argv[1] + 1);
    return 2;
  }
  std::vector<std::string> objects, libraries;
  std::string program;
  int field = 1;
  std::string line;
  while (std::getline(response, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool more = !line.empty() && line.back() == '+';
    if (more) line.pop_back();
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
    if (field == 1 && !line.empty()) objects.push_back(line);
    if (field == 2) program = line;
    if (field == 4 && !line.empty()) libraries.push_back(line);
    if (!more) ++field;
  }
  if (objects.empty()) {
    std::printf("LINK: no object files\n");
    return 2;
  }
  if (program.empty()) program = objects.front().substr(0, objects.front().rfind('.'));
  if (program.find('.') == std::string::npos) program += ".EXE";
  for (const std::string& l : libraries) {
    if (!std::ifstream(wide_name(l).c_str(), std::ios::binary)) {
      std::printf("LINK : fatal error: cannot open library %s\n", l.c_str());
      return 1;
    }
  }
  std::string image;
  for (const std::string& o : objects) {
    std::ifstream in(wide_name(o).c_str(), std::ios::binary);
    std::string first;
    if (!in || !std::getline(in, first)) {
      std::printf("LINK : fatal error: cannot open %s\n", o.c_str());
      return 1;
    }
    if (first.compare(0, 6, "BROKEN") == 0) {
      std::printf("LINK : fatal error: %s is not a valid object\n", o.c_str());
      return 1;
    }
    image += first + "\n";
  }
  std::ofstream(wide_name(program).c_str(), std::ios::binary | std::ios::trunc) << image;
  std::printf("LINK: %s linked from %zu object(s)\n", program.c_str(), objects.size());
  return 0;
}
