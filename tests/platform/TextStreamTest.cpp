#include <gtest/gtest.h>

#include "platform/memory/MemoryPlatform.h"
#include "platform/TextReader.h"

namespace {

TEST(TextReader, TranslatesCrLfAndStopsAtCtrlZ) {
  platform::TextReader r("A\r\nB\rC\n\x1aIGNORED");
  std::string got;
  for (int c; (c = r.get()) != -1;) got.push_back(static_cast<char>(c));
  EXPECT_EQ(got, "A\nB\rC\n");
}

TEST(TextReader, TellAndSeekRoundTrip) {
  platform::TextReader r("L1\r\nL2\r\n");
  // These reads take L, 1 and the newline made from two stored bytes, so the position told must
  // count stored bytes.
  r.get(); r.get(); r.get();
  long pos = r.tell();
  EXPECT_EQ(r.get(), 'L');
  ASSERT_TRUE(r.seek(pos));
  EXPECT_EQ(r.get(), 'L');
  EXPECT_FALSE(r.seek(1000));
}

TEST(MemoryPlatform, WriterStoresCrLf) {
  platform::MemoryPlatform os;
  auto w = os.create(".\\TRELKPER.BAT");
  w->write("Echo off\n");
  w->close();
  EXPECT_EQ(os.file("trelkper.bat")->contents, "Echo off\r\n");
}

}  // namespace
