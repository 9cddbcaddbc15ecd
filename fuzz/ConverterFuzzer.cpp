// libFuzzer target: TRELKCON on the in-memory platform. The first input byte
// chooses the input's extension (.TKL or .LNK) and a platform call to fail
// (none, or one of the first 63); the rest is the file converted. A run that
// fails must keep the original text, leave no incomplete conversion, and
// say so; a run that succeeds must hold what a run without faults holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/memory/MemoryPlatform.h"
#include "trelkcon/Converter.h"

namespace {

struct Outcome {
  int status = -1;
  platform::MemoryPlatform os;
};

void convert(Outcome& out, const std::string& name, const std::string& text, long fail_call) {
  out.os.add_file(name, text);
  out.os.fail_call = fail_call;
  out.status = trelkcon::run_trelkcon(out.os, {"trelkcon", name});
}

[[noreturn]] void violated(const std::string& what, const Outcome& o) {
  std::fprintf(stderr, "INVARIANT VIOLATED: %s\nfailed call: %s\nconsole:\n%s\n", what.c_str(),
               o.os.failed_call.c_str(), o.os.console.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 16384) return 0;
  const bool tkl = (data[0] & 1) != 0;
  const long fail_call = data[0] >> 2;
  const std::string name = tkl ? "OLD.TKL" : "OLD.LNK";
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  Outcome clean;
  convert(clean, name, text, 0);
  if (clean.status != 0) violated("a conversion without faults failed", clean);
  const auto* result = clean.os.file("OLD.TKL");
  if (result == nullptr) violated("no result", clean);
  const std::string converted = result->contents;
  if (tkl && (clean.os.file("OLD.TKX") == nullptr || clean.os.file("OLD.TKX")->contents != text))
    violated("the original is not kept as OLD.TKX", clean);
  if (!tkl && clean.os.file(name)->contents != text) violated("the original changed", clean);
  if (clean.os.exists("OLD.TK$")) violated("the temporary file stayed", clean);
  // Every line end written is CR LF.
  for (std::size_t i = 0; i < converted.size(); ++i)
    if (converted[i] == '\n' && (i == 0 || converted[i - 1] != '\r')) violated("a bare line feed", clean);

  if (fail_call == 0) return 0;
  Outcome faulty;
  convert(faulty, name, text, fail_call);
  if (faulty.os.failed_call.empty()) return 0;  // fewer calls than that
  if (faulty.status != 1) violated("a failure reported as success", faulty);
  if (faulty.os.console.find("Unable to") == std::string::npos) violated("a failure went unreported", faulty);
  const auto* original = faulty.os.file(name);
  const auto* backup = faulty.os.file("OLD.TKX");
  const bool renamed = tkl && backup != nullptr;
  const auto* kept = renamed ? backup : original;
  if (kept == nullptr || kept->contents != text) violated("the original text is lost", faulty);
  for (const char* file : {"OLD.TK$", "OLD.TKL"}) {
    const auto* f = faulty.os.file(file);
    if (f == nullptr || (std::string(file) == "OLD.TKL" && !renamed && tkl)) continue;
    if (f->contents != converted) violated(std::string("an incomplete conversion in ") + file, faulty);
  }
  return 0;
}
