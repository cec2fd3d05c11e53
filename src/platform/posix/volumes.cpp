#include "platform/volumes.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace orv::platform {

namespace fs = std::filesystem;

namespace {

struct Mount {
  unsigned major = 0, minor = 0;
  std::string mount_point;
  std::string fstype;
  std::string source;
};

// mountinfo escapes blanks and backslashes as \ooo octal.
std::string unescape_octal(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      std::string oct = s.substr(i + 1, 3);
      if (oct.size() == 3 && oct.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::stoi(oct, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::vector<Mount> read_mounts() {
  std::vector<Mount> out;
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::vector<std::string> f;
    std::string w;
    while (ls >> w) f.push_back(w);
    if (f.size() < 7) continue;
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") dash++;
    if (dash + 2 >= f.size()) continue;
    Mount m;
    if (std::sscanf(f[2].c_str(), "%u:%u", &m.major, &m.minor) != 2) continue;
    m.mount_point = unescape_octal(f[4]);
    m.fstype = f[dash + 1];
    m.source = unescape_octal(f[dash + 2]);
    out.push_back(std::move(m));
  }
  return out;
}

bool is_prefix_folder(const std::string& mount, const std::string& path) {
  if (mount == "/") return !path.empty() && path[0] == '/';
  if (path.compare(0, mount.size(), mount) != 0) return false;
  return path.size() == mount.size() || path[mount.size()] == '/';
}

// The last mount at that point wins: later mounts cover earlier ones.
std::optional<Mount> mount_at(const std::string& root) {
  std::optional<Mount> found;
  for (Mount& m : read_mounts())
    if (m.mount_point == root) found = m;
  return found;
}

std::string read_line(const fs::path& file) {
  std::ifstream in(file);
  std::string s;
  std::getline(in, s);
  return s;
}

std::optional<fs::path> sys_block_dir(const Mount& m) {
  std::error_code ec;
  fs::path link = "/sys/dev/block/" + std::to_string(m.major) + ":" + std::to_string(m.minor);
  fs::path real = fs::canonical(link, ec);
  if (ec) return std::nullopt;
  return real;
}

}  // namespace

std::optional<std::string> volume_path_name(const fs::path& existing_folder) {
  std::error_code ec;
  fs::path real = fs::canonical(existing_folder, ec);
  if (ec) return std::nullopt;
  std::string path = real.string();
  std::string best;
  for (const Mount& m : read_mounts()) {
    if (is_prefix_folder(m.mount_point, path) && m.mount_point.size() >= best.size()) best = m.mount_point;
  }
  if (best.empty()) return std::nullopt;
  return best;
}

std::optional<std::uint64_t> free_space(const fs::path& existing_folder) {
  struct statvfs st {};
  if (::statvfs(existing_folder.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

DriveType drive_type(const std::string& root) {
  std::optional<Mount> m = mount_at(root);
  if (!m) return DriveType::NoRootDir;
  static const char* remote[] = {"nfs",        "nfs4",        "cifs",  "smb3", "smbfs",     "sshfs",
                                 "fuse.sshfs", "9p",          "afs",   "ceph", "glusterfs", "fuse.rclone",
                                 "davfs",      "fuse.davfs2", "ncpfs", "coda"};
  for (const char* t : remote)
    if (m->fstype == t) return DriveType::Remote;
  if (m->fstype == "tmpfs" || m->fstype == "ramfs") return DriveType::RamDisk;
  if (m->fstype == "iso9660" || m->fstype == "udf") return DriveType::CdRom;
  if (std::optional<fs::path> dev = sys_block_dir(*m)) {
    // A partition's own folder has no "removable"; its disk's folder above it has.
    std::string removable = read_line(*dev / "removable");
    if (removable.empty()) removable = read_line(dev->parent_path() / "removable");
    if (removable == "1") return DriveType::Removable;
  }
  return DriveType::Fixed;
}

std::optional<int> storage_bus_type(const std::string& root) {
  std::optional<Mount> m = mount_at(root);
  if (!m) return std::nullopt;
  std::optional<fs::path> dev = sys_block_dir(*m);
  if (!dev) return std::nullopt;
  std::string text = dev->string();
  if (text.find("/usb") != std::string::npos) return 7;   // BusTypeUsb
  if (text.find("/mmc") != std::string::npos) return 13;  // BusTypeMmc
  return 0;                                               // BusTypeUnknown
}

std::optional<std::string> volume_label(const std::string& root) {
  std::optional<Mount> m = mount_at(root);
  if (!m || m->major == 0) return std::nullopt;
  std::error_code ec;
  for (fs::directory_iterator it("/dev/disk/by-label", ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (::stat(it->path().c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) continue;
    if (::major(st.st_rdev) != m->major || ::minor(st.st_rdev) != m->minor) continue;
    // udev writes blanks and other special characters as \xHH.
    std::string name = it->path().filename().string(), out;
    for (size_t i = 0; i < name.size(); i++) {
      if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
          std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
          std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
        out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else {
        out += name[i];
      }
    }
    return out;
  }
  return std::nullopt;
}

}  // namespace orv::platform
