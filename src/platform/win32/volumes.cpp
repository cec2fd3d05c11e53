#include "platform/volumes.h"

#include <vector>

#include <windows.h>
#include <winioctl.h>

#include "platform/win32/wide.h"

namespace orv::platform {

namespace {

// Text that does not survive a round trip through UTF-8 is not valid Unicode.
std::optional<std::string> valid_text(const std::wstring& w) {
  for (size_t i = 0; i < w.size(); i++) {
    wchar_t c = w[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= w.size() || w[i + 1] < 0xDC00 || w[i + 1] > 0xDFFF) return std::nullopt;
      i++;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
  }
  return win::narrow(w);
}

}  // namespace

std::optional<std::string> volume_path_name(const std::filesystem::path& existing_folder) {
  std::vector<wchar_t> buf(1024, L'\0');
  if (!::GetVolumePathNameW(existing_folder.c_str(), buf.data(), static_cast<DWORD>(buf.size()))) return std::nullopt;
  std::wstring root(buf.data());
  if (root.empty()) return std::nullopt;
  return valid_text(root);
}

std::optional<std::uint64_t> free_space(const std::filesystem::path& existing_folder) {
  ULARGE_INTEGER for_caller{};
  if (!::GetDiskFreeSpaceExW(existing_folder.c_str(), &for_caller, nullptr, nullptr)) return std::nullopt;
  return static_cast<std::uint64_t>(for_caller.QuadPart);
}

DriveType drive_type(const std::string& root) {
  switch (::GetDriveTypeW(win::widen(root).c_str())) {
    case DRIVE_NO_ROOT_DIR: return DriveType::NoRootDir;
    case DRIVE_REMOVABLE: return DriveType::Removable;
    case DRIVE_FIXED: return DriveType::Fixed;
    case DRIVE_REMOTE: return DriveType::Remote;
    case DRIVE_CDROM: return DriveType::CdRom;
    case DRIVE_RAMDISK: return DriveType::RamDisk;
    default: return DriveType::Unknown;
  }
}

std::optional<int> storage_bus_type(const std::string& root) {
  std::vector<wchar_t> guid(64, L'\0');
  if (!::GetVolumeNameForVolumeMountPointW(win::widen(root).c_str(), guid.data(), static_cast<DWORD>(guid.size())))
    return std::nullopt;
  std::wstring device(guid.data());
  while (!device.empty() && device.back() == L'\\') device.pop_back();
  if (device.empty()) return std::nullopt;
  HANDLE h = ::CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  STORAGE_PROPERTY_QUERY query{};  // property 0 (device descriptor), query type 0 (the descriptor itself)
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  alignas(8) unsigned char answer[1024] = {};
  DWORD returned = 0;
  BOOL ok = ::DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &query, 12, answer, sizeof answer, &returned, nullptr);
  ::CloseHandle(h);
  if (!ok || returned < 32) return std::nullopt;
  const auto* desc = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(answer);
  return static_cast<int>(desc->BusType);
}

std::optional<std::string> volume_label(const std::string& root) {
  std::vector<wchar_t> label(261, L'\0');
  if (!::GetVolumeInformationW(win::widen(root).c_str(), label.data(), static_cast<DWORD>(label.size()), nullptr,
                               nullptr, nullptr, nullptr, 0))
    return std::nullopt;
  return valid_text(std::wstring(label.data()));
}

}  // namespace orv::platform
