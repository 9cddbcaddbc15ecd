// Windows names as users have them: paths past the classic limit, a current
// directory named outside any code page, and text in the console's code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/host/HostCodePage.h"
#include "platform/host/HostPlatform.h"
#include "platform/windows/WideNames.h"
#include "tests/support/TempDir.h"

namespace {

using platform::windows::narrow_dos;

// Makes a directory or a file through the long form, which takes any length.
bool make_directory(const std::wstring& full) { return ::CreateDirectoryW((L"\\\\?\\" + full).c_str(), nullptr) != 0; }
bool make_file(const std::wstring& full, const std::string& bytes) {
  HANDLE h = ::CreateFileW((L"\\\\?\\" + full).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0;
  return ::CloseHandle(h) != 0 && ok && written == bytes.size();
}

class WideNames : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.path().empty()); }
  testsupport::TempDir dir;
};

// A project deep in a tree: every service finds, makes, renames and removes
// files whose full names are far past 260 characters.
TEST_F(WideNames, PathsPastTheClassicLimit) {
  std::wstring full = platform::windows::wide_host(dir.path());
  std::string relative;
  while (full.size() < 300) {
    full += L"\\a-directory-deep-in-the-tree";
    relative += std::string(relative.empty() ? "" : "\\") + "a-directory-deep-in-the-tree";
    ASSERT_TRUE(make_directory(full));
  }
  ASSERT_TRUE(make_file(full + L"\\MAIN.PRG", "main\r\n"));
  platform::HostPlatform os;
  EXPECT_TRUE(os.find_first(relative + "\\MAIN.PRG"));
  EXPECT_TRUE(os.find_first(dir.path() + "\\" + relative + "\\main.prg"));
  auto in = os.open_read(relative + "\\MAIN.PRG");
  ASSERT_TRUE(in);
  EXPECT_EQ(in->text(), "main\n");
  auto out = os.create(relative + "\\MAIN.OBJ");
  ASSERT_TRUE(out);
  out->write("object\n");
  EXPECT_TRUE(out->close());
  EXPECT_TRUE(os.find_first(relative + "\\MAIN.OBJ"));
  EXPECT_TRUE(os.rename(relative + "\\MAIN.OBJ", relative + "\\OLD.OBJ"));
  EXPECT_FALSE(os.find_first(relative + "\\MAIN.OBJ"));
  EXPECT_TRUE(os.remove(relative + "\\OLD.OBJ"));
  EXPECT_FALSE(os.find_first(relative + "\\OLD.OBJ"));
}

// A current directory whose name no code page of the console holds.
TEST_F(WideNames, CurrentDirectoryWithAnyUnicodeName) {
  std::wstring here = platform::windows::wide_host(dir.path()) + L"\\\u041f\u0440\u043e\u0435\u043a\u0442";
  ASSERT_TRUE(make_directory(here));
  ASSERT_TRUE(make_file(here + L"\\A.TKL", "FILE MAIN\r\n"));
  ASSERT_TRUE(::SetCurrentDirectoryW(here.c_str()));
  platform::HostPlatform os;
  auto in = os.open_read("A.TKL");
  ASSERT_TRUE(in);
  EXPECT_EQ(in->text(), "FILE MAIN\n");
  auto out = os.create("TRELKPER.BAT");
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->close());
  EXPECT_TRUE(os.find_first(".\\TRELKPER.BAT"));
  EXPECT_TRUE(os.remove("TRELKPER.BAT"));
}

// Command files saved by Windows editors, and the environment, come as DOS
// text in the console's code page: the spelling cmd.exe reads the batch file in.
TEST_F(WideNames, TextInTheConsoleCodePage) {
  const std::string mull = narrow_dos(L"M\u00fcLL");
  ASSERT_EQ(mull.size(), 4u);  // one byte for the letter
  EXPECT_EQ(platform::dos_text_of_file("\xEF\xBB\xBF" "FILE M\xC3\xBCLL"), "FILE " + mull);
  EXPECT_EQ(platform::dos_text_of_file(std::string("\xFF\xFE" "M\0\xFC\0L\0L\0", 10)), mull);
  EXPECT_EQ(platform::dos_text_of_file("FILE M\x81LL"), "FILE M\x81LL");  // DOS text as it is

  ASSERT_TRUE(::SetEnvironmentVariableW(L"TRELK_TEST_PRG", L"C:\\M\u00fcLL"));
  platform::HostPlatform os;
  EXPECT_EQ(os.get_env("TRELK_TEST_PRG"), "C:\\" + mull);
  ::SetEnvironmentVariableW(L"TRELK_TEST_PRG", nullptr);

  // A file named so is found under that spelling.
  ASSERT_TRUE(make_file(platform::windows::wide_host(dir.path()) + L"\\M\u00fcLL.PRG", ""));
  EXPECT_TRUE(os.find_first(mull + ".PRG"));
}

}  // namespace
