// The Windows executable as Windows sees it: how it is built (a windowed program that
// imports only the DLLs Windows always takes from its own folder, with an icon and a
// version record), that DLLs and system programs planted beside it or in the current
// folder never run, and how its modes print on the console they were started from.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "base/ascii.h"
#include "base/files.h"
#include "base/utf8.h"
#include "core/embedded.h"
#include "platform/child_process.h"
#include "platform/file_holders.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "support/build_paths.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The parts of a PE file these tests read, from the file's bytes.
class PeFile {
 public:
  explicit PeFile(const fs::path& file) : b_(bytes_of(file)) {}
  bool valid() const {
    return b_.size() > 0x40 && b_.compare(0, 2, "MZ") == 0 && b_.compare(pe(), 4, std::string("PE\0\0", 4)) == 0;
  }
  std::uint16_t subsystem() const { return u16(optional_header() + 68); }
  // The names of the DLLs in the import directory, lower-cased.
  std::vector<std::string> imported_dlls() const {
    std::vector<std::string> out;
    // PE32+: the data directories start 112 bytes into the optional header; the imports are the second.
    std::size_t at = offset_of(u32(optional_header() + 112 + 8));
    for (; at + 20 <= b_.size() && u32(at + 12) != 0; at += 20)
      out.push_back(ascii_lower(text_at(offset_of(u32(at + 12)))));
    return out;
  }

 private:
  std::uint16_t u16(std::size_t at) const {
    return at + 2 <= b_.size() ? std::uint16_t(std::uint8_t(b_[at]) | std::uint8_t(b_[at + 1]) << 8) : 0;
  }
  std::uint32_t u32(std::size_t at) const { return u16(at) | std::uint32_t(u16(at + 2)) << 16; }
  std::size_t pe() const { return u32(0x3c); }
  std::size_t optional_header() const { return pe() + 24; }
  std::string text_at(std::size_t at) const { return at < b_.size() ? std::string(b_.c_str() + at) : std::string(); }
  // The file offset of a virtual address, through the section table.
  std::size_t offset_of(std::uint32_t rva) const {
    const std::size_t sections = optional_header() + u16(pe() + 20);
    for (std::size_t i = 0; i < u16(pe() + 6); ++i) {
      const std::size_t s = sections + i * 40;
      const std::uint32_t va = u32(s + 12), size = std::max(u32(s + 8), u32(s + 16));
      if (rva >= va && rva < va + size) return rva - va + u32(s + 20);
    }
    return b_.size();
  }
  std::string b_;
};

TEST(WindowsExe, IsAWindowedProgram) {
  PeFile exe(test::launcher_exe());
  ASSERT_TRUE(exe.valid());
  EXPECT_EQ(exe.subsystem(), 2) << "IMAGE_SUBSYSTEM_WINDOWS_GUI: no console opens with the launcher";
}

// A DLL the program imports is loaded before main, searched for in the program's folder
// first, unless Windows keeps it among its KnownDLLs (the KnownDLLs key under
// HKLM\SYSTEM\CurrentControlSet\Control\Session Manager), which always come from the
// system folder. ntdll is mapped into every process by the system itself.
TEST(WindowsExe, ImportsOnlyDllsWindowsTakesFromItsOwnFolder) {
  const std::set<std::string> known = {
      "advapi32.dll", "clbcatq.dll",  "combase.dll",  "comdlg32.dll", "coml2.dll",   "difxapi.dll", "gdi32.dll",
      "gdiplus.dll",  "imagehlp.dll", "imm32.dll",    "kernel32.dll", "msctf.dll",   "msvcrt.dll",  "normaliz.dll",
      "nsi.dll",      "ole32.dll",    "oleaut32.dll", "psapi.dll",    "rpcrt4.dll",  "sechost.dll", "setupapi.dll",
      "shcore.dll",   "shell32.dll",  "shlwapi.dll",  "user32.dll",   "wldap32.dll", "ws2_32.dll",  "ntdll.dll"};
  PeFile exe(test::launcher_exe());
  ASSERT_TRUE(exe.valid());
  const std::vector<std::string> dlls = exe.imported_dlls();
  EXPECT_FALSE(dlls.empty());
  for (const std::string& dll : dlls)
    EXPECT_TRUE(known.count(dll)) << dll << " would be taken from the launcher's folder";
}

std::wstring version_string(const std::vector<char>& info, const wchar_t* name) {
  wchar_t* value = nullptr;
  UINT len = 0;
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &len) || !value) return L"";
  return std::wstring(value, len && value[len - 1] == L'\0' ? len - 1 : len);
}

// What Explorer, the taskbar and the Start menu show for the program.
TEST(WindowsExe, CarriesTheLauncherIconAndAVersionRecord) {
  const std::wstring exe = test::launcher_exe().wstring();
  HMODULE image = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_TRUE(image) << GetLastError();
  EXPECT_TRUE(FindResourceW(image, MAKEINTRESOURCEW(1), RT_GROUP_ICON));
  HRSRC icon = FindResourceW(image, MAKEINTRESOURCEW(1), RT_ICON);
  ASSERT_TRUE(icon);
  const auto png = embedded::asset("icon-256");
  const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(image, icon)));
  ASSERT_TRUE(data);
  EXPECT_EQ(std::vector<unsigned char>(data, data + SizeofResource(image, icon)),
            std::vector<unsigned char>(png.begin(), png.end()))
      << "the icon is the picture --write-icon writes";
  HANDLE loaded = LoadImageW(image, MAKEINTRESOURCEW(1), IMAGE_ICON, 256, 256, 0);
  EXPECT_TRUE(loaded) << "the system can show it: " << GetLastError();
  if (loaded) DestroyIcon(static_cast<HICON>(loaded));
  FreeLibrary(image);

  DWORD unused = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &unused);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
  EXPECT_EQ(fixed->dwFileVersionMS, (0u << 16) | 5u);
  EXPECT_EQ(fixed->dwFileVersionLS, 10u << 16);
  EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));
  EXPECT_EQ(version_string(info, L"ProductName"), L"Orvandel launcher");
  EXPECT_EQ(version_string(info, L"FileDescription"), L"Orvandel launcher");
  EXPECT_EQ(version_string(info, L"FileVersion"), L"0.5.10");
  EXPECT_EQ(version_string(info, L"ProductVersion"), L"0.5.10");
  EXPECT_EQ(version_string(info, L"OriginalFilename"), L"orvandel.exe");
}

// The application manifest Windows reads before the program runs: it runs with the rights of
// whoever starts it, is written for Windows 7 to 11, takes paths longer than 260 characters
// where the system allows them, and declares no DPI awareness (the window is sized in pixels
// and the system scales it).
TEST(WindowsExe, CarriesAManifestForLongPathsWithoutDpiAwareness) {
  const std::wstring exe = test::launcher_exe().wstring();
  HMODULE image = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_TRUE(image) << GetLastError();
  HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_TRUE(found) << "no manifest under the id Windows reads for a program";
  const char* data = static_cast<const char*>(LockResource(LoadResource(image, found)));
  ASSERT_TRUE(data);
  const std::string manifest(data, SizeofResource(image, found));
  FreeLibrary(image);
  for (const char* part : {
           R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
           R"(<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>)",  // 7
           R"(<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>)",  // 8
           R"(<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>)",  // 8.1
           R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",  // 10 and 11
       })
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  EXPECT_EQ(ascii_lower(manifest).find("<dpiaware"), std::string::npos);

  // As the system reads it.
  ACTCTXW request{};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = exe.c_str();
  request.lpResourceName = MAKEINTRESOURCEW(1);
  HANDLE context = CreateActCtxW(&request);
  ASSERT_NE(context, INVALID_HANDLE_VALUE) << "the system refuses the manifest: " << GetLastError();
  auto setting = [&](const wchar_t* space, const wchar_t* name) -> std::wstring {
    wchar_t value[64] = {};
    SIZE_T written = 0;
    if (!QueryActCtxSettingsW(0, context, space, name, value, 64, &written)) return L"(none)";
    return value;
  };
  EXPECT_EQ(setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"longPathAware"), L"true");
  EXPECT_EQ(setting(nullptr, L"dpiAware"), L"(none)");
  EXPECT_EQ(setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"), L"(none)");
  ReleaseActCtx(context);
}

// A copy of the launcher in a folder of its own (a Downloads folder, say), whose settings
// file names an install beside it.
class LauncherCopy {
 public:
  LauncherCopy() {
    fs::create_directories(folder());
    fs::copy_file(test::launcher_exe(), exe());
    fs::create_directories(install());
    write_text(folder() / "orvandel-launcher.toml", "install_dir = '" + path_text(install()) + "'\n");
    env_.set("LOCALAPPDATA", path_text(dir_ / "local"));
    env_.set("APPDATA", path_text(dir_ / "roaming"));
  }
  fs::path folder() const { return dir_ / "launcher"; }
  fs::path exe() const { return folder() / "orvandel.exe"; }
  fs::path install() const { return dir_ / "install"; }
  // Puts `fixture` (a file of the test build) into `where` under `name`.
  void plant(const fs::path& fixture, const fs::path& where, const std::string& name) const {
    fs::create_directories(where);
    fs::copy_file(fixture, where / name, fs::copy_options::overwrite_existing);
  }
  platform::Captured run(const std::vector<std::string>& args) const {
    auto r = platform::run_capture(exe(), args, std::chrono::seconds(60));
    EXPECT_TRUE(r.ok()) << r.error();
    if (!r) return {};
    platform::Captured c = *r;
    std::erase(c.out, '\r');
    return c;
  }
  // The same, outside the job that ties run_capture's children to the test (it would end a
  // program the launcher leaves running, such as Notepad, with it).
  std::string run_leaving_programs(const std::vector<std::string>& args) const {
    std::string out = run_into_file(args);
    std::erase(out, '\r');
    return out;
  }
  // The bytes a run writes to its standard output, a file.
  std::string run_into_file(const std::vector<std::string>& args) const {
    platform::ChildOptions o;
    o.program = exe();
    o.args = args;
    o.no_window = true;
    o.stdout_file = dir_ / "out.txt";
    auto child = platform::spawn_child(o);
    EXPECT_TRUE(child.ok()) << child.error();
    if (!child) return {};
    EXPECT_TRUE(child->wait_for(std::chrono::seconds(60)));
    return bytes_of(dir_ / "out.txt");
  }
  static void write_text(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

 private:
  test::TempDir dir_;
  test::EnvGuard env_;
};

// The marks that planted DLLs left in `folder` ("name.loaded").
std::vector<std::string> loaded_dlls_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".loaded") out.push_back(path_text(e.path().filename()));
  return out;
}

// Whether a detached planted program leaves its mark within `wait`.
bool ran_within(const fs::path& program, std::chrono::milliseconds wait) {
  fs::path mark = program;
  mark += ".ran";
  const auto until = std::chrono::steady_clock::now() + wait;
  while (!fs::exists(mark) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return fs::exists(mark);
}

// Every system DLL that is not a KnownDLL, planted beside the launcher: the modes that use
// them (the drive check, the Restart Manager's files-in-use scan, a download and its
// SHA-256) run with the system's own, and none of the planted ones is ever loaded.
TEST(WindowsExe, SystemDllsPlantedBesideItAreNeverLoaded) {
  LauncherCopy copy;
  const fs::path dll = u8path(ORVANDEL_TEST_BIN_DIR) / "planted_dll.dll";
  for (const char* name : {"dwmapi.dll", "RstrtMgr.dll", "winhttp.dll", "opengl32.dll", "bcrypt.dll", "xinput1_4.dll",
                           "version.dll", "uxtheme.dll"})
    copy.plant(dll, copy.folder(), name);
  LauncherCopy::write_text(copy.install() / "mod" / "helper.dll", "not a program");
  test::TempDir served;
  LauncherCopy::write_text(served.path() / "me3.zip", "not the release");
  test::TestServer server(served.path());

  const auto drive = copy.run({"--check-drive"});
  EXPECT_EQ(drive.exit_code, 0) << drive.err;
  EXPECT_EQ(drive.out, path_text(copy.install()) + ": no drive warning\n");
  // Loaded at the start, a planted DLL would already be in; the runs below would call into it.
  ASSERT_EQ(loaded_dlls_in(copy.folder()), std::vector<std::string>{});
  const auto locks = copy.run({"--check-locks"});
  EXPECT_EQ(locks.exit_code, 0) << locks.err;
  EXPECT_EQ(locks.out, "install: " + path_text(copy.install()) + "\nnothing has Orvandel files open\n");
  const auto me3 = copy.run({"--install-me3", server.url("/me3.zip")});
  EXPECT_EQ(me3.exit_code, 1) << me3.err;
  EXPECT_NE(me3.out.find("checksum"), std::string::npos) << me3.out;
  EXPECT_EQ(loaded_dlls_in(copy.folder()), std::vector<std::string>{});
}

// tasklist (is the game running?), reg (the Steam account logged in) and Notepad are the
// system's own, never a program of that name beside the launcher.
TEST(WindowsExe, SystemProgramsPlantedBesideItNeverRun) {
  LauncherCopy copy;
  const fs::path planted = test::fixture_program("planted_program");
  for (const char* name : {"tasklist.exe", "reg.exe", "notepad.exe"}) copy.plant(planted, copy.folder(), name);

  // The planted tasklist would say the game runs.
  const auto start_over = copy.run({"--start-over", "76561198000000123"});
  EXPECT_NE(start_over.out, "the game is running\n");
  EXPECT_FALSE(fs::exists(copy.folder() / "tasklist.exe.ran"));

  // The planted reg would name account 1.
  ASSERT_EQ(platform::write_steam_registry({std::nullopt, 7u, std::nullopt}), std::nullopt);
  const auto saves = copy.run({"--check-saves"});
  (void)platform::write_steam_registry({});
  EXPECT_NE(saves.out.find("steam account logged in: 76561197960265735\n"), std::string::npos) << saves.out;
  EXPECT_FALSE(fs::exists(copy.folder() / "reg.exe.ran"));

  LauncherCopy::write_text(copy.install() / "natives" / "debug-nightreign.toml", "");
  EXPECT_EQ(copy.run_leaving_programs({"--tool", "settings"}), "Opened debug-nightreign.toml in Notepad\n");
  EXPECT_FALSE(ran_within(copy.folder() / "notepad.exe", std::chrono::seconds(2)));
}

std::set<std::uint32_t> explorer_pids() {
  std::set<std::uint32_t> out;
  for (const platform::ProcessEntry& p : platform::process_snapshot().value_or(std::vector<platform::ProcessEntry>{}))
    if (ascii_iequals(p.name, "explorer.exe")) out.insert(p.pid);
  return out;
}

// Explorer comes from the Windows folder, never from the current folder (where a
// Downloads folder or an archive's folder may hold an explorer.exe).
TEST(WindowsExe, ExplorerInTheCurrentFolderNeverRuns) {
  test::TempDir dir;
  fs::copy_file(test::fixture_program("planted_program"), dir / "explorer.exe");
  fs::create_directories(dir / "folder");
  const std::set<std::uint32_t> running = explorer_pids();
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  platform::open_folder_native(dir / "folder");
  fs::current_path(before);
  EXPECT_FALSE(ran_within(dir / "explorer.exe", std::chrono::seconds(2)));
  // The system's Explorer, which this test started, goes again.
  for (std::uint32_t pid : explorer_pids())
    if (!running.count(pid)) (void)platform::close_process(pid, "explorer.exe", std::chrono::seconds(5));
}

// Started from a command prompt, a mode prints on the prompt's console (it is handed no
// standard handles of its own), non-ASCII paths as they are.
TEST(WindowsExe, ModesPrintOnTheConsoleTheyWereStartedFrom) {
  test::TempDir dir;
  const fs::path folder = dir.path() / u8path("Spi\u00eble \u00df \u4e16\u754c");
  fs::create_directories(folder);
  const fs::path shown = dir / "console.txt";
  auto r =
      platform::run_capture(test::fixture_program("console_run"),
                            {path_text(shown), path_text(test::launcher_exe()), "--check-drive", path_text(folder)},
                            std::chrono::seconds(60));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->exit_code, 0);
  const std::string screen = bytes_of(shown);
  EXPECT_NE(screen.find(path_text(folder) + ": no drive warning"), std::string::npos) << screen;
}

// Redirected, a mode's lines end in CR LF as a Windows program's do; a text that already
// ends a line in CR LF (here the unknown tool's name as given) keeps one CR, on a pipe and
// in a file alike.
TEST(WindowsExe, ModesEndEachLineWithOneCrLfOnPipesAndFiles) {
  LauncherCopy copy;
  const std::vector<std::string> args = {"--tool", "first\r\nsecond\nthird"};
  const std::string expected = "unknown tool first\r\nsecond\r\nthird\r\n";
  auto piped = platform::run_capture(copy.exe(), args, std::chrono::seconds(60));
  ASSERT_TRUE(piped) << piped.error();
  EXPECT_EQ(piped->exit_code, 1);
  EXPECT_EQ(piped->out, expected) << "through a pipe";
  EXPECT_EQ(copy.run_into_file(args), expected) << "into a file";
}

// What a mode prints when started with `line` as its command line, exactly as typed after
// the program's name (the system splits it), standard output going to `out`.
std::string run_typed(const fs::path& exe, const std::wstring& line, const fs::path& out) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE file = CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = file;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring command = L"\"" + exe.native() + L"\" " + line;
  PROCESS_INFORMATION pi{};
  const BOOL started =
      CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  CloseHandle(file);
  EXPECT_TRUE(started) << GetLastError();
  if (!started) return {};
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::string text = bytes_of(out);
  std::erase(text, '\r');
  return text;
}

// A folder typed in cmd in quotes with its closing backslash, as "D:\Games\Orvandel\", is the
// folder: the quote that the backslash before it leaves at the argument's end is not a letter
// of its name.
TEST(WindowsExe, AQuotedFolderEndingInABackslashIsTheFolder) {
  test::TempDir dir;
  const fs::path folder = dir / "Games" / "Orvandel";
  fs::create_directories(folder);
  const std::string said =
      run_typed(test::launcher_exe(), L"--check-drive \"" + folder.native() + L"\\\"", dir / "out.txt");
  EXPECT_EQ(said, path_text(folder) + "\\: no drive warning\n");
}

}  // namespace
}  // namespace orv

#endif  // _WIN32
