#pragma once
// What the operating system tells about the volume that holds a path.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orv::platform {

enum class DriveType { Unknown, NoRootDir, Removable, Fixed, Remote, CdRom, RamDisk };

// The root of the volume that holds an existing folder (GetVolumePathNameW; elsewhere the
// mount point from /proc/self/mountinfo). None when the system cannot tell.
std::optional<std::string> volume_path_name(const std::filesystem::path& existing_folder);
// Bytes free to the current user on the volume of an existing folder
// (GetDiskFreeSpaceExW; elsewhere statvfs). None when the system cannot tell.
std::optional<std::uint64_t> free_space(const std::filesystem::path& existing_folder);
// GetDriveTypeW of a volume root; elsewhere derived from the mount's file system and device.
DriveType drive_type(const std::string& root);
// The storage bus of the disk behind a volume root, as Windows numbers it
// (STORAGE_BUS_TYPE: 7 USB, 12 SD, 13 MMC). None when it cannot be asked.
std::optional<int> storage_bus_type(const std::string& root);
// The volume's label; none when it cannot be read.
std::optional<std::string> volume_label(const std::string& root);

}  // namespace orv::platform
