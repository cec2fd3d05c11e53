#include "platform/fs_ops.h"

#include <windows.h>

#include "base/utf8.h"
#include "platform/win32/system_path.h"
#include "platform/win32/wide.h"

namespace orv::platform {

namespace {

std::error_code last_error() { return std::error_code(static_cast<int>(::GetLastError()), std::system_category()); }

std::uint64_t from_filetime(const FILETIME& ft) {
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

}  // namespace

std::error_code read_file_pieces(const fs::path& file, const std::function<void(const char*, std::size_t)>& piece) {
  HANDLE h = ::CreateFileW(win::system_path(file).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  // On the heap: a thread_local buffer is set up for every thread of every run.
  std::vector<char> buffer(1 << 16);
  char* const buf = buffer.data();
  std::error_code ec;
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(h, buf, static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      ec = last_error();
      break;
    }
    if (got == 0) break;
    piece(buf, got);
  }
  ::CloseHandle(h);
  return ec;
}

bool file_names_ignore_case() { return true; }

bool is_os_error(const std::error_code& ec) { return ec && ec.category() == std::system_category(); }

bool is_in_use_error(const std::error_code& ec) {
  if (!is_os_error(ec)) return false;
  switch (ec.value()) {
    case ERROR_ACCESS_DENIED:      // 5
    case ERROR_SHARING_VIOLATION:  // 32
    case ERROR_LOCK_VIOLATION:     // 33
      return true;
    default: return false;
  }
}

std::string os_error_text(const std::error_code& ec) {
  if (ec.category() != std::system_category()) return ec.message();
  std::string text = win::win_error_text(static_cast<unsigned long>(ec.value()));
  if (text.empty()) text = "error " + std::to_string(ec.value());
  return text + " (os error " + std::to_string(ec.value()) + ")";
}

std::error_code access_denied_error() { return std::error_code(ERROR_ACCESS_DENIED, std::system_category()); }

std::optional<std::uint64_t> file_write_time(const fs::path& file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(win::system_path(file).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return from_filetime(data.ftLastWriteTime);
}

std::uint64_t system_time_now() {
  FILETIME ft{};
  ::GetSystemTimeAsFileTime(&ft);
  return from_filetime(ft);
}

std::uint64_t system_time_precise() {
  FILETIME ft{};
  ::GetSystemTimePreciseAsFileTime(&ft);
  return from_filetime(ft);
}

std::optional<std::vector<FolderEntry>> list_folder(const fs::path& folder) {
  std::wstring pattern = folder.wstring();
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  HANDLE h = ::FindFirstFileExW(win::system_path(pattern).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    // An empty folder lists nothing at all; a missing or unreadable one cannot be listed.
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<FolderEntry>{};
    return std::nullopt;
  }
  std::vector<FolderEntry> out;
  do {
    std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    // The listing holds a reparse point's tag itself (dwReserved0).
    const EntryKind kind = windows_entry_kind(data.dwFileAttributes, data.dwReserved0);
    out.push_back({fs::path(std::wstring(name)), kind});
  } while (::FindNextFileW(h, &data));
  // Anything but the end of the listing means it is incomplete: it cannot be listed.
  const bool complete = ::GetLastError() == ERROR_NO_MORE_FILES;
  ::FindClose(h);
  if (!complete) return std::nullopt;
  return out;
}

// Windows asks each file by its whole path.
FolderStats::FolderStats(const fs::path& folder) : folder_(folder) {}
FolderStats::~FolderStats() = default;
bool FolderStats::ask(const fs::path&, std::uint64_t&, bool&) const { return false; }
bool FolderStats::ask_below(const char*, std::uint64_t&, bool&) const { return false; }
int FolderStats::folder_handle(std::string_view) const { return -1; }

std::optional<std::uint64_t> FolderStats::regular_file_size(const fs::path& file) const {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

bool FolderStats::exists(const fs::path& file) const {
  std::error_code ec;
  return fs::exists(fs::status(file, ec));
}

std::optional<std::uint64_t> FolderStats::regular_file_size_below(const std::string& relative) const {
  return regular_file_size(folder_ / u8path(relative));
}

bool FolderStats::exists_below(const std::string& relative) const { return exists(folder_ / u8path(relative)); }

std::vector<fs::path> split_search_path(std::string_view list) {
  std::vector<fs::path> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view item = list.substr(start, end - start);
    // The system drops the quotes that may surround one PATH entry.
    if (item.size() >= 2 && item.front() == '"' && item.back() == '"') item = item.substr(1, item.size() - 2);
    if (!item.empty()) out.push_back(orv::u8path(item));
    start = end + 1;
  }
  return out;
}

}  // namespace orv::platform
