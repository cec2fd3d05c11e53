// The form in which the Win32 layer hands paths to the system: whole, tidied as the system
// tidies them, in the extended form that is not cut off at 260 characters.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <string>

#include <windows.h>

#include "platform/owned_tree.h"
#include "platform/win32/system_path.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using platform::win::system_path;

std::wstring current_folder() {
  std::wstring buf(32768, L'\0');
  buf.resize(GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data()));
  if (!buf.empty() && buf.back() == L'\\') buf.pop_back();
  return buf;
}

TEST(SystemPath, IsWholeTidiedAndExtended) {
  const std::wstring long_part(120, L'x');
  const std::wstring deep = L"C:\\Games\\" + long_part + L"\\" + long_part + L"\\" + long_part + L"\\a.dll.tmp";
  struct Case {
    const char* name;
    std::wstring given;
    std::wstring sent;
  };
  const Case cases[] = {
      {"a drive path", L"C:\\Games\\Orvandel", L"\\\\?\\C:\\Games\\Orvandel"},
      {"forward slashes", L"C:/Games/Orvandel/mod", L"\\\\?\\C:\\Games\\Orvandel\\mod"},
      {"dot parts", L"C:\\Games\\.\\Orvandel\\..\\Other", L"\\\\?\\C:\\Games\\Other"},
      {"trailing dots and spaces the system drops", L"C:\\Games\\Orvandel. .", L"\\\\?\\C:\\Games\\Orvandel"},
      {"a network share", L"\\\\server\\share\\Games", L"\\\\?\\UNC\\server\\share\\Games"},
      {"a relative path", L"mod\\a.dll", L"\\\\?\\" + current_folder() + L"\\mod\\a.dll"},
      {"longer than 260 characters", deep, L"\\\\?\\" + deep},
      {"already extended, taken literally", L"\\\\?\\C:\\Games\\..\\x. ", L"\\\\?\\C:\\Games\\..\\x. "},
      {"a network share already extended", L"\\\\?\\UNC\\server\\share", L"\\\\?\\UNC\\server\\share"},
      {"a device", L"\\\\.\\pipe\\orvandel", L"\\\\.\\pipe\\orvandel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(system_path(fs::path(c.given)), c.sent);
  }
}

// A staged file deep in an install whose path passes 260 characters is written, renamed and
// removed like any other.
TEST(SystemPath, TheGatewayReachesNamesPastTheOldLimit) {
  test::TempDir tmp;
  fs::path relative;
  for (int i = 0; i < 4; ++i) relative /= fs::path(std::wstring(70, static_cast<wchar_t>(L'a' + i)));
  ASSERT_GT((tmp.path() / relative).native().size(), 300u);
  auto tree = platform::OwnedTree::open(tmp.path());
  ASSERT_TRUE(tree) << tree.error();
  ASSERT_FALSE(tree->make_folders(relative));
  ASSERT_FALSE(tree->write_file(relative / "core.dll", "bytes"));
  ASSERT_FALSE(tree->rename(relative / "core.dll", relative / "core.dll.old"));
  auto entry = tree->entry(relative / "core.dll.old");
  ASSERT_TRUE(entry) << entry.error();
  ASSERT_TRUE(entry->has_value());
  EXPECT_EQ((*entry)->size, 5u);
  EXPECT_FALSE(tree->remove_tree(relative.begin()->native()));
  EXPECT_FALSE(fs::exists(tmp.path() / *relative.begin()));
}

}  // namespace
}  // namespace orv
#endif  // _WIN32
