// Command files saved by Windows editors: the byte-order mark tells UTF-8
// and UTF-16, and their text comes out whole.
#include "platform/UnicodeText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::TextEncoding;

TEST(UnicodeText, DecodesByTheByteOrderMark) {
  struct Case {
    std::string title;
    std::string bytes;
    TextEncoding encoding;
    std::u16string text;  // checked for the Unicode encodings
  };
  const std::vector<Case> cases = {
      {"DOS text has no mark", std::string("FILE M\x81LL\r\n"), TextEncoding::dos, u""},
      {"UTF-8", "\xEF\xBB\xBF" "FILE M\xC3\xBCLL\r\n", TextEncoding::utf8, u"FILE M\u00fcLL\r\n"},
      {"UTF-16 LE", std::string("\xFF\xFE" "F\0I\0\xFC\0\x1F\x04\r\0\n\0", 14), TextEncoding::utf16le,
       u"FI\u00fc\u041f\r\n"},
      {"UTF-16 BE", std::string("\xFE\xFF\0F\x04\x1F\0\n", 8), TextEncoding::utf16be, u"F\u041f\n"},
      // A Ctrl-Z unit (U+001A) or a byte 0x1A inside a unit is text, not the DOS end of file.
      {"UTF-16 with 0x1A bytes", std::string("\xFF\xFE\x1A\x01" "A\0", 6), TextEncoding::utf16le, u"\u011aA"},
      {"an odd last byte is dropped", std::string("\xFF\xFE" "A\0B", 5), TextEncoding::utf16le, u"A"},
      {"malformed UTF-8 becomes U+FFFD", "\xEF\xBB\xBF" "a\xC3(\xE0\x80\x80z", TextEncoding::utf8,
       u"a\ufffd(\ufffd\ufffd\ufffdz"},
      {"a character beyond the first plane", "\xEF\xBB\xBF\xF0\x9F\x98\x80", TextEncoding::utf8, u"\U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TextEncoding encoding = platform::encoding_of(c.bytes);
    EXPECT_EQ(encoding, c.encoding);
    if (encoding != TextEncoding::dos) {
      EXPECT_EQ(platform::utf16_of(c.bytes, encoding), c.text);
    }
  }
}

TEST(UnicodeText, EncodesUtf8) {
  EXPECT_EQ(platform::utf8_of(u"M\u00fcll \u041f\U0001F600"), "M\xC3\xBCll \xD0\x9F\xF0\x9F\x98\x80");
  // A lone surrogate is no character.
  EXPECT_EQ(platform::utf8_of(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

}  // namespace
