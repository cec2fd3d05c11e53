#pragma once
// Building releases for the installer's tests: files, ZIP archives and manifests served
// from a folder by the loopback server.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <zip.h>

#include "base/utf8.h"
#include "core/manifest.h"
#include "core/zip_stream.h"
#include "platform/crypto.h"
#include "platform/owned_tree.h"

namespace orv::itest {

namespace fs = std::filesystem;

inline void write_bytes(const fs::path& p, const std::string& bytes) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string sha256_hex(const std::string& bytes) {
  platform::Sha256 h;
  h.update(bytes.data(), bytes.size());
  return to_hex(h.finish());
}

struct ZipItem {
  std::string name;
  std::string data;
  bool stored = false;
};

// Writes a ZIP archive. A '@' in a name becomes a NUL byte in the stored name.
inline void make_zip(const fs::path& path, const std::vector<ZipItem>& items) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  Result<platform::OwnedTree, FileError> folder =
      platform::OwnedTree::open(path.has_parent_path() ? path.parent_path() : fs::path("."));
  if (!folder) throw std::runtime_error(folder.error().text());
  Result<platform::TreeFile, FileError> file = folder->create_file(path.filename());
  if (!file) throw std::runtime_error(file.error().text());
  ZipStream stream(std::move(*file), 0);
  zlib_filefunc64_def functions = stream.functions();
  zipFile z = zipOpen2_64(nullptr, APPEND_STATUS_CREATE, nullptr, &functions);
  if (!z) throw std::runtime_error("zipOpen2_64 failed");
  bool has_nul = false;
  for (const ZipItem& it : items) {
    zip_fileinfo info{};
    info.tmz_date.tm_year = 1980;
    info.tmz_date.tm_mday = 1;
    if (it.name.find('@') != std::string::npos) has_nul = true;
    zipOpenNewFileInZip64(z, it.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, it.stored ? 0 : Z_DEFLATED,
                          it.stored ? 0 : Z_DEFAULT_COMPRESSION, it.data.size() >= 0xffffffffu ? 1 : 0);
    zipWriteInFileInZip(z, it.data.data(), static_cast<unsigned>(it.data.size()));
    zipCloseFileInZip(z);
  }
  zipClose(z, nullptr);
  if (stream.error()) throw std::runtime_error(stream.error()->text());
  if (MaybeFileError e = stream.file().commit(false)) throw std::runtime_error(e->text());
  if (has_nul) {
    std::string bytes = read_bytes(path);
    for (char& c : bytes)
      if (c == '@') c = '\0';
    write_bytes(path, bytes);
  }
}

// A release folder: files under files/<id>/, archives under archives/, manifest.json.
struct Release {
  nlohmann::json manifest;
  fs::path root;

  Release(fs::path root_folder, std::string version = "1.0.0") : root(std::move(root_folder)) {
    manifest = {{"format", 1},
                {"name", "Orvandel"},
                {"version", version},
                {"profile", "orvandel.me3"},
                {"components", nlohmann::json::array()}};
  }

  nlohmann::json& component(const std::string& id) {
    for (auto& c : manifest["components"])
      if (c["id"] == id) return c;
    manifest["components"].push_back(
        {{"id", id}, {"name", id + " files"}, {"version", manifest["version"]}, {"files", nlohmann::json::array()}});
    return manifest["components"].back();
  }

  // A single-file component: each file served from files/<id>/<path>.
  void add_file(const std::string& id, const std::string& path, const std::string& data, bool config = false) {
    nlohmann::json& c = component(id);
    c["files_url"] = "files/" + id + "/";
    c["files"].push_back({{"path", path}, {"size", data.size()}, {"sha256", sha256_hex(data)}, {"config", config}});
    write_bytes(root / "files" / id / u8path(path), data);
  }

  // An archive component: the entries go into archives/<id>-<n>.zip; `listed` files are
  // the manifest's list (defaults to the entries).
  void add_archive(const std::string& id, const std::vector<ZipItem>& entries) {
    nlohmann::json& c = component(id);
    if (!c.contains("archives")) c["archives"] = nlohmann::json::array();
    std::string name = id + "-" + std::to_string(c["archives"].size()) + ".zip";
    fs::path zip = root / "archives" / name;
    make_zip(zip, entries);
    std::string bytes = read_bytes(zip);
    c["archives"].push_back({{"url", "archives/" + name}, {"size", bytes.size()}, {"sha256", sha256_hex(bytes)}});
  }

  void list_file(const std::string& id, const std::string& path, const std::string& data, bool config = false) {
    component(id)["files"].push_back(
        {{"path", path}, {"size", data.size()}, {"sha256", sha256_hex(data)}, {"config", config}});
  }

  void add_alias(const std::string& id, const std::string& from, const std::string& to) {
    nlohmann::json& c = component(id);
    if (!c.contains("aliases")) c["aliases"] = nlohmann::json::array();
    c["aliases"].push_back({{"from", from}, {"to", to}});
  }

  void publish() const { write_bytes(root / "manifest.json", manifest.dump(2)); }

  // The manifest as the installer receives it.
  Manifest parsed() const {
    auto r = parse_manifest(manifest.dump());
    if (!r) throw std::runtime_error("bad test manifest: " + r.error());
    return r.value();
  }

  Component parsed_component(const std::string& id) const {
    for (const Component& c : parsed().components)
      if (c.id == id) return c;
    throw std::runtime_error("no component " + id);
  }
};

// Every file under a folder, relative path to content.
inline std::map<std::string, std::string> tree(const fs::path& folder) {
  std::map<std::string, std::string> out;
  if (!fs::exists(folder)) return out;
  for (auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::u8string g = fs::relative(e.path(), folder).generic_u8string();
    out[std::string(g.begin(), g.end())] = read_bytes(e.path());
  }
  return out;
}

}  // namespace orv::itest
