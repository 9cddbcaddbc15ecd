// A stand-in compiler for the Windows end-to-end runs, called the way TRELK's
// Clipper step and rules call a compiler:
//   CLIPPER NAME [-m] [-l] [-q] [-oDIR] ...   compiles NAME.PRG (or NAME as
//   given when it has an extension) into DIR\NAME.OBJ (.\NAME.OBJ without -o).
// A source holding the word ERROR fails: like a real compiler stopped half
// way, it leaves a broken object behind and exits with 1. A source holding
// the word SLOW is compiled slowly: its object stays half written while a
// file HOLD exists in the current directory (thirty seconds at most), time
// for an interrupt to come.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  std::string source;
  std::string object_dir = ".";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.size() > 2 && (a.compare(0, 2, "-o") == 0 || a.compare(0, 2, "-O") == 0))
      object_dir = a.substr(2);
    else if (a[0] != '-' && source.empty())
      source = a;
  }
  if (source.empty()) {
    std::printf("CLIPPER: no source named\n");
    return 2;
  }
  std::size_t name_start = source.find_last_of("\\/:");
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  std::size_t dot = source.find('.', name_start);
  std::string base = source.substr(name_start, dot == std::string::npos ? std::string::npos : dot - name_start);
  if (dot == std::string::npos) source += ".PRG";
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::printf("CLIPPER: cannot open %s\n", source.c_str());
    return 2;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string object = object_dir + "\\" + base + ".OBJ";
  std::ofstream out(object, std::ios::binary | std::ios::trunc);
  if (text.find("ERROR") != std::string::npos) {
    out << "BROKEN OBJECT\r\n";
    std::printf("%s(1): error: the source says ERROR\n", source.c_str());
    return 1;
  }
  if (text.find("SLOW") != std::string::npos) {
    out << "BROKEN OBJECT, HALF WRITTEN\r\n" << std::flush;
    for (int waited = 0; waited < 300 && ::GetFileAttributesA("HOLD") != INVALID_FILE_ATTRIBUTES; ++waited)
      ::Sleep(100);
    out.seekp(0);
  }
  out << "OBJECT " << base << "\r\n";
  std::printf("CLIPPER: %s compiled into %s\n", source.c_str(), object.c_str());
  return out ? 0 : 2;
}
