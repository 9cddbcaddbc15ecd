#include "platform/host/HostCodePage.h"

#include "platform/UnicodeText.h"
#include "platform/windows/WideNames.h"

namespace platform {

std::string dos_text_of_file(std::string bytes) {
  TextEncoding encoding = encoding_of(bytes);
  if (encoding == TextEncoding::dos) return bytes;
  std::u16string text = utf16_of(bytes, encoding);
  return windows::narrow_dos(std::wstring_view(reinterpret_cast<const wchar_t*>(text.data()), text.size()));
}

}  // namespace platform
