#pragma once
// Reads a ZIP archive back with minizip's reader (independent of the writer under test):
// every entry's name, bytes, method and MS-DOS date, in central-directory order.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unzip.h>

#include "core/zip_stream.h"
#include "platform/owned_tree.h"

namespace orv::test {

struct ZipEntry {
  std::string name;
  std::string data;
  int method = -1;  // 0 stored, 8 deflate
  std::uint32_t dos_date = 0;
  std::uint32_t flags = 0;
};

inline std::optional<std::vector<ZipEntry>> read_zip_file(const std::filesystem::path& path) {
  auto folder = platform::OwnedTree::open(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
  if (!folder) return std::nullopt;
  auto file = folder->open_read(path.filename());
  if (!file) return std::nullopt;
  ZipStream stream(std::move(*file));
  zlib_filefunc64_def functions = stream.functions();
  unzFile z = unzOpen2_64("", &functions);
  if (!z) return std::nullopt;
  std::vector<ZipEntry> out;
  bool ok = true;
  for (int rc = unzGoToFirstFile(z); rc == UNZ_OK; rc = unzGoToNextFile(z)) {
    unz_file_info64 info{};
    char name[1024];
    if (unzGetCurrentFileInfo64(z, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      ok = false;
      break;
    }
    ZipEntry e;
    e.name = name;
    e.method = static_cast<int>(info.compression_method);
    e.dos_date = static_cast<std::uint32_t>(info.dosDate);
    e.flags = static_cast<std::uint32_t>(info.flag);
    if (unzOpenCurrentFile(z) != UNZ_OK) {
      ok = false;
      break;
    }
    char buf[65536];
    int n;
    while ((n = unzReadCurrentFile(z, buf, sizeof buf)) > 0) e.data.append(buf, static_cast<std::size_t>(n));
    // unzCloseCurrentFile checks the CRC once the entry was read to its end.
    if (n < 0 || unzCloseCurrentFile(z) != UNZ_OK) ok = false;
    out.push_back(std::move(e));
  }
  unzClose(z);
  if (!ok) return std::nullopt;
  return out;
}

inline std::optional<std::vector<ZipEntry>> read_zip_bytes(const std::string& bytes,
                                                           const std::filesystem::path& scratch) {
  {
    std::ofstream f(scratch, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  return read_zip_file(scratch);
}

inline std::vector<std::string> zip_names(const std::vector<ZipEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

inline const ZipEntry* zip_find(const std::vector<ZipEntry>& entries, const std::string& name) {
  for (const auto& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

// 1980-01-01 00:00:00 in MS-DOS form.
inline constexpr std::uint32_t DOS_EPOCH = 0x00210000u;

}  // namespace orv::test
