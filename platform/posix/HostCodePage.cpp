#include "platform/host/HostCodePage.h"

#include "platform/UnicodeText.h"

namespace platform {

std::string dos_text_of_file(std::string bytes) {
  TextEncoding encoding = encoding_of(bytes);
  if (encoding == TextEncoding::dos) return bytes;
  if (encoding == TextEncoding::utf8) return bytes.substr(3);
  return utf8_of(utf16_of(bytes, encoding));
}

}  // namespace platform
