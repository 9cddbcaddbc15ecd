#include "platform/batch/Output.h"

#include <cstdio>
#include <string>

#include "platform/host/HostFile.h"

namespace platform::batch {

void Output::write_all(std::string_view data) const {
  if (kind_ == Kind::Null || data.empty()) return;
  // Tested before the kind, since a captured Output is still Console or File but has no
  // descriptor.
  if (sink_ != nullptr) {
    sink_->append(data);
    return;
  }
  if (kind_ == Kind::Console) {
    std::fwrite(data.data(), 1, data.size(), stdout);
    std::fflush(stdout);
    return;
  }
  write_host_fd(fd_, data);  // a full disk loses the output, as it does on DOS
}

void Output::line(std::string_view text) const {
  if (kind_ == Kind::Console) {
    if (text.find_first_not_of('\b') == std::string_view::npos) text = {};
    std::string out(text);
    out.push_back('\n');
    write_all(out);
    return;
  }
  std::string out(text);
  out += "\r\n";
  write_all(out);
}

void Output::bytes(std::string_view data) const {
  if (kind_ != Kind::Console) {
    write_all(data);
    return;
  }
  std::string out;
  out.reserve(data.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    // Only a CR right before an LF goes: "a\r\nb\r" becomes "a\nb\r".
    if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') continue;
    out.push_back(data[i]);
  }
  write_all(out);
}

}  // namespace platform::batch
