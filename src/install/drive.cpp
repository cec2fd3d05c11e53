#include "install/drive.h"

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/utf8.h"
#include "core/paths.h"
#include "platform/env.h"
#include "platform/owned_tree.h"
#include "platform/volumes.h"

namespace orv {

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string slashes_to_backslashes(std::string s) {
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

std::optional<std::string> non_empty_env(std::string_view name) {
  std::optional<std::string> v = platform::get_env(name);
  if (!v || v->empty()) return std::nullopt;
  return v;
}

struct CloudRoot {
  std::string root;
  std::string name;
};

// The most Dropbox's info.json is read to: a few accounts' folders.
constexpr std::uint64_t DROPBOX_INFO_BOUND = platform::MIB;

std::vector<CloudRoot> cloud_roots() {
  std::vector<CloudRoot> out;
  for (const char* var : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) {
    if (auto v = non_empty_env(var)) out.push_back({*v, "OneDrive"});
  }
  for (const char* var : {"LOCALAPPDATA", "APPDATA"}) {
    std::optional<std::string> base = platform::get_env(var);
    if (!base) continue;
    Result<platform::OwnedTree, FileError> folder = platform::OwnedTree::open(u8path(*base));
    if (!folder) continue;
    Result<std::string, FileError> text = folder->read_file(fs::path("Dropbox") / "info.json", DROPBOX_INFO_BOUND);
    if (!text) continue;
    nlohmann::json doc = nlohmann::json::parse(text.value(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) continue;
    for (const auto& [key, value] : doc.items()) {  // nlohmann keeps object keys sorted
      if (value.is_object()) {
        auto p = value.find("path");
        if (p != value.end() && p->is_string()) out.push_back({p->get<std::string>(), "Dropbox"});
      }
    }
  }
  return out;
}

std::optional<std::string> cloud_name_of_folder(const std::string& lower) {
  if (lower == "onedrive" || lower.starts_with("onedrive - ")) return "OneDrive";
  if (lower == "dropbox" || lower.starts_with("dropbox (")) return "Dropbox";
  if (lower == "google drive" || lower == "my drive") return "Google Drive";
  if (lower == "icloud drive" || lower == "iclouddrive") return "iCloud Drive";
  return std::nullopt;
}

std::optional<std::string> volume_root(const fs::path& path, const std::string& text,
                                       const std::optional<std::string>& share) {
  // 1. The volume of the nearest existing folder.
  std::error_code ec;
  fs::path p = path;
  std::optional<fs::path> folder;
  while (!p.empty()) {
    if (fs::is_directory(p, ec)) {
      folder = p;
      break;
    }
    // Never above the path's own root; for a share, never above the share itself, whose
    // parents would read as the current drive's root.
    if (!p.has_relative_path()) break;
    if (share && trim_trailing_separators(slashes_to_backslashes(path_text(p))).size() + 1 <= share->size()) break;
    fs::path up = p.parent_path();
    if (up == p) break;
    p = up;
  }
  if (folder) {
    if (std::optional<std::string> root = platform::volume_path_name(*folder)) return root;
  }
  // 2. The share named in the text.
  if (share) return share;
  // 3. The path's own drive letter.
  std::string_view rest = text;
  if (rest.starts_with("\\\\?\\")) rest.remove_prefix(4);
  if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == ':') {
    std::string root(1, static_cast<char>(rest[0] >= 'a' ? rest[0] - 'a' + 'A' : rest[0]));
    return root + ":\\";
  }
  return std::nullopt;
}

std::optional<DriveWarning> drive_type_warning(const std::string& root, bool has_share) {
  DriveWarning w;
  w.location = volume_display_name(root);
  switch (platform::drive_type(root)) {
    case platform::DriveType::Removable: w.kind = DriveKind::Removable; return w;
    case platform::DriveType::Remote: w.kind = DriveKind::Network; return w;
    case platform::DriveType::CdRom: w.kind = DriveKind::CdDvd; return w;
    case platform::DriveType::RamDisk: w.kind = DriveKind::RamDisk; return w;
    case platform::DriveType::Fixed: break;
    default:
      if (!has_share) return std::nullopt;
      w.kind = DriveKind::Network;
      return w;
  }
  if (std::optional<int> bus = platform::storage_bus_type(root)) {
    if (*bus == 7) {
      w.kind = DriveKind::Usb;
      return w;
    }
    if ((*bus == 12 || *bus == 13) && !is_system_drive(root)) {
      w.kind = DriveKind::SdCard;
      return w;
    }
  }
  if (std::optional<std::string> label = platform::volume_label(root)) {
    if (label->size() == 12 && ascii_lower(*label) == "google drive") {
      w.kind = DriveKind::Cloud;
      w.cloud_name = "Google Drive";
      return w;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> share_root_of(std::string_view path_text_in) {
  std::string text = slashes_to_backslashes(std::string(path_text_in));
  std::string_view rest;
  if (text.starts_with("\\\\?\\UNC\\")) {
    rest = std::string_view(text).substr(8);
  } else if (text.starts_with("\\\\") && !text.starts_with("\\\\?\\") && !text.starts_with("\\\\.\\")) {
    rest = std::string_view(text).substr(2);
  } else {
    return std::nullopt;
  }
  std::vector<std::string_view> pieces;
  size_t i = 0;
  while (i <= rest.size() && pieces.size() < 2) {
    size_t j = rest.find('\\', i);
    if (j == std::string_view::npos) j = rest.size();
    if (j > i) pieces.push_back(rest.substr(i, j - i));
    i = j + 1;
  }
  if (pieces.size() < 2) return std::nullopt;
  return "\\\\" + std::string(pieces[0]) + "\\" + std::string(pieces[1]) + "\\";
}

std::string volume_display_name(std::string_view root) {
  std::string s(root);
  if (s.starts_with("\\\\?\\")) s.erase(0, 4);
  while (!s.empty() && s.back() == '\\') s.pop_back();
  if (s.size() == 2 && s[1] == ':') s[0] = static_cast<char>(s[0] >= 'a' && s[0] <= 'z' ? s[0] - 'a' + 'A' : s[0]);
  return s;
}

bool is_system_drive(std::string_view root) {
  std::optional<std::string> sys = platform::get_env("SystemDrive");
  if (!sys || sys->empty()) return false;
  std::string s = *sys;
  while (!s.empty() && s.back() == '\\') s.pop_back();
  s += '\\';
  std::string a = volume_display_name(s), b = volume_display_name(root);
  return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

std::optional<DriveWarning> check_install_drive(const fs::path& path) {
  const std::string text = path_text(path);

  // Stage 0 and 1: the share named in the text, and the volume's root.
  std::optional<std::string> share = share_root_of(text);
  std::optional<std::string> root = volume_root(path, slashes_to_backslashes(text), share);

  // Stage 2: the kind of drive.
  if (root) {
    if (std::optional<DriveWarning> w = drive_type_warning(*root, share.has_value())) return w;
  }

  // Stage 3: the cloud services' own roots.
  for (const CloudRoot& c : cloud_roots()) {
    if (path_within(path, u8path(c.root))) return DriveWarning{DriveKind::Cloud, c.name, c.root};
  }

  // Stage 4: folder names that cloud services use.
  return cloud_folder_warning(text, static_cast<char>(fs::path::preferred_separator));
}

std::optional<DriveWarning> cloud_folder_warning(std::string_view text, char separator) {
  const auto is_separator = [](char c) { return c == '/' || c == '\\'; };
  // The path grows part by part: the root's separators first, then each name, joined by
  // `separator` whatever the player typed.
  std::string grown;
  std::size_t start = 0;
  while (start < text.size() && is_separator(text[start])) {
    grown += separator;
    ++start;
  }
  bool after_part = false;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && !is_separator(text[end])) ++end;
    if (end > start) {
      const std::string part(text.substr(start, end - start));
      if (after_part) grown += separator;
      grown += part;
      after_part = true;
      if (std::optional<std::string> name = cloud_name_of_folder(ascii_lower(part)))
        return DriveWarning{DriveKind::Cloud, *name, grown};
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::string drive_kind_label(const DriveWarning& w) {
  switch (w.kind) {
    case DriveKind::Removable: return "removable drive";
    case DriveKind::Network: return "network drive";
    case DriveKind::CdDvd: return "CD/DVD drive";
    case DriveKind::RamDisk: return "RAM disk";
    case DriveKind::Usb: return "USB drive";
    case DriveKind::SdCard: return "SD card";
    case DriveKind::Cloud: return w.cloud_name + " folder";
  }
  return {};
}

std::string drive_warning_text(const DriveWarning& w) {
  std::string where, why;
  if (w.kind == DriveKind::Cloud) {
    where = "in " + drive_kind_label(w) + " (" + w.location + ")";
    why = "If " + w.cloud_name + " syncs those files or frees up their space";
  } else {
    where = "on " + drive_kind_label(w) + " (" + w.location + ")";
    why = "If that drive sleeps or disconnects";
  }
  return "Orvandel is installed " + where + ". " + why +
         ", the game can crash mid-run and drop your group. Move it to an internal drive (Settings > Install "
         "location).";
}

std::string drive_check_line(const fs::path& path, const std::optional<DriveWarning>& warning) {
  return warning ? drive_warning_text(*warning) : path_text(path) + ": no drive warning";
}

}  // namespace orv
