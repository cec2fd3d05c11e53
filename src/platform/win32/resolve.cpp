#include "platform/resolve.h"

#include <cstring>
#include <string>

#include <windows.h>

#include "base/utf8.h"
#include "platform/win32/wide.h"

namespace orv::platform {

namespace {

class Opened {
 public:
  Opened(const fs::path& path, DWORD flags)
      : h_(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr)) {}
  ~Opened() {
    if (ok()) ::CloseHandle(h_);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

std::wstring final_name(HANDLE h, DWORD flags) {
  std::wstring buf(MAX_PATH, L'\0');
  for (int tries = 0; tries < 2; ++tries) {
    const DWORD n = ::GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), flags);
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.assign(n + 1, L'\0');
  }
  return {};
}

}  // namespace

std::string name_as_read(const fs::path& folder, std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  std::string out(name);
  // The system's generated short names all hold a '~', so only such names are looked up:
  // a lookup for every name would cost each join of a release's files a call. A wildcard
  // would turn the lookup into a search, and no real name holds one.
  if (out.find('~') == std::string::npos || out.find_first_of("*?") != std::string::npos) return out;
  WIN32_FIND_DATAW data;
  HANDLE h =
      ::FindFirstFileExW((folder / u8path(out)).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return out;
  ::FindClose(h);
  return win::narrow(data.cFileName);
}

bool name_may_read_otherwise(std::string_view name) {
  return !name.empty() && (name.back() == '.' || name.back() == ' ' || name.find('~') != std::string_view::npos);
}

std::optional<EntryIdentity> entry_identity(const fs::path& path) {
  Opened h(path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (!h.ok()) return std::nullopt;
  // The 128-bit id where the file system keeps one (ReFS's 64-bit index need not be unique).
  FILE_ID_INFO id{};
  if (::GetFileInformationByHandleEx(h.get(), FileIdInfo, &id, sizeof id)) {
    std::uint64_t parts[2] = {};
    static_assert(sizeof parts == sizeof id.FileId.Identifier);
    std::memcpy(parts, id.FileId.Identifier, sizeof parts);
    return EntryIdentity{id.VolumeSerialNumber, parts[1], parts[0]};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h.get(), &info)) return std::nullopt;
  return EntryIdentity{info.dwVolumeSerialNumber, 0,
                       (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<fs::path> final_path(const fs::path& path) {
  Opened h(path, 0);
  if (!h.ok()) return std::nullopt;
  std::wstring name = final_name(h.get(), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  // A volume without a drive letter is named by its GUID path.
  if (name.empty()) name = final_name(h.get(), FILE_NAME_NORMALIZED | VOLUME_NAME_GUID);
  if (name.empty()) return std::nullopt;
  if (name.rfind(L"\\\\?\\UNC\\", 0) == 0) return fs::path(L"\\\\" + name.substr(8));
  if (name.size() >= 6 && name.rfind(L"\\\\?\\", 0) == 0 && name[5] == L':') return fs::path(name.substr(4));
  return fs::path(name);
}

}  // namespace orv::platform
