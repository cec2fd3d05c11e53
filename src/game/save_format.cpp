#include "game/save_format.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "base/utf8.h"
#include "game/text.h"
#include "platform/crypto.h"
#include "platform/fs_ops.h"

namespace orv {

namespace {

const std::string CUT_SHORT = "the file is cut short (a partial copy?)";

std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint64_t u64_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint64_t>(u32_at(b, at)) | static_cast<std::uint64_t>(u32_at(b, at + 4)) << 32;
}


// The entry name: UTF-16LE up to a 0 unit, the end of the file, or 64 units.
std::string read_entry_name(std::span<const std::uint8_t> b, std::size_t at) {
  std::vector<std::uint16_t> units;
  while (units.size() < 64 && at + 2 <= b.size()) {
    std::uint16_t u = static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
    if (u == 0) break;
    units.push_back(u);
    at += 2;
  }
  return utf16_to_utf8(units);
}

}  // namespace

Result<SaveInfo> parse_save(std::span<const std::uint8_t> b) {
  const std::uint64_t n = b.size();
  if (n < 4 || std::memcmp(b.data(), "BND4", 4) != 0) return err("not a save file (no BND4 header)");
  if (n < 16) return err("bad entry count");
  const std::uint32_t count = u32_at(b, 12);
  if (count == 0 || count > 64) return err("bad entry count");

  SaveInfo info;
  info.entry_count = count;
  bool found_user = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t header = 64 + 32ull * i;
    if (header + 24 > n) return err(CUT_SHORT);
    const std::uint32_t size = u32_at(b, header + 8);
    const std::uint32_t data_offset = u32_at(b, header + 16);
    const std::uint32_t name_offset = u32_at(b, header + 20);
    if (name_offset > n) return err(CUT_SHORT);
    std::string name = read_entry_name(b, name_offset);
    if (static_cast<std::uint64_t>(data_offset) + size > n) return err(CUT_SHORT);
    if (size < 32) {
      info.damaged.push_back(std::move(name));
      continue;
    }
    auto iv = b.subspan(data_offset, 16);
    auto cipher = b.subspan(data_offset + 16, (size / 16) * 16 - 16);
    auto plain = platform::aes128_cbc_decrypt(SAVE_AES_KEY, iv, cipher);
    if (!plain || plain->size() < 4) {
      info.damaged.push_back(std::move(name));
      continue;
    }
    std::span<const std::uint8_t> p(*plain);
    const std::uint64_t len = u32_at(p, 0);
    if (len < 16 || len + 4 > p.size()) {
      info.damaged.push_back(std::move(name));
      continue;
    }
    auto body = p.subspan(4, len - 16);
    auto digest = platform::md5(body);
    if (std::memcmp(digest.data(), p.data() + 4 + len - 16, 16) != 0) {
      info.damaged.push_back(std::move(name));
      continue;
    }
    if (name == SAVE_USER_ENTRY && body.size() >= 12) {
      info.version = u32_at(body, 0);
      info.owner = u64_at(body, 4);
      found_user = true;
    } else if (name == SAVE_REGULATION_ENTRY) {
      info.regulation_copy = body.size() >= 4 && body[0] == 0x20 && body[1] == 0x47 && body[2] == 0x45 && body[3] == 0x52;
    }
  }
  if (!found_user && info.damaged.empty()) return err(std::string("no ") + SAVE_USER_ENTRY + " entry");
  return info;
}

Result<std::vector<std::uint8_t>> read_file_bytes(const fs::path& path) {
  std::vector<std::uint8_t> data;
  std::error_code size_ec;
  const auto size = fs::file_size(path, size_ec);
  if (!size_ec) data.reserve(static_cast<std::size_t>(size));
  const std::error_code ec = platform::read_file_pieces(path, [&data](const char* p, std::size_t n) {
    data.insert(data.end(), reinterpret_cast<const std::uint8_t*>(p), reinterpret_cast<const std::uint8_t*>(p) + n);
  });
  if (ec) return err(platform::os_error_text(ec));
  return data;
}

Result<SaveInfo> check_save_file(const fs::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return err("it can't be read: " + bytes.error());
  auto info = parse_save(*bytes);
  if (!info) return info;
  if (auto problem = save_problem_text(*info, steam_id_from_folder(path))) return err(*problem);
  return info;
}

std::optional<std::string> save_problem_text(const SaveInfo& info, std::optional<std::uint64_t> folder_account) {
  if (!info.damaged.empty()) {
    std::string names;
    for (const auto& d : info.damaged) {
      if (!names.empty()) names += ", ";
      names += d;
    }
    return "it is damaged: the checksum of " + names + " doesn't match";
  }
  if (folder_account && *folder_account != info.owner) {
    return "it belongs to another Steam account (\u2026" + std::to_string(info.owner % 10000) + ", this folder is \u2026" +
           std::to_string(*folder_account % 10000) + ")";
  }
  return std::nullopt;
}

std::optional<std::uint64_t> parse_steam_id(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<std::uint64_t> steam_id_from_folder(const fs::path& path) {
  fs::path folder = path.parent_path();
  if (folder.empty()) return std::nullopt;
  return parse_steam_id(lossy_text(folder.filename()));
}

std::size_t utf16_len(const fs::path& path) { return text_utf16_len(path); }

bool is_risky_save_path(const fs::path& path) {
  if (path.has_filename()) {
    std::size_t name_len = text_utf16_len(path.filename());
    if (name_len == 10 || name_len == 14) return false;
  }
  return utf16_len(path) % 4 == 0;
}

std::optional<std::string> path_length_warning(const fs::path& path) {
  if (!is_risky_save_path(path)) return std::nullopt;
  std::size_t n = utf16_len(path);
  if (n % 8 != 0) {
    return "its path is " + std::to_string(n) + " characters, so its .bak is " + std::to_string(n + 4) +
           ", a length that can crash the game at the title screen";
  }
  return "its path is exactly " + std::to_string(n) + " characters, a length that can crash the game at the title screen";
}

}  // namespace orv
