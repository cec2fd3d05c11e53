#pragma once
// The release manifest published by the mod's server.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace orv {

struct FileEntry {
  std::string path;
  std::uint64_t size = 0;
  std::string sha256;
  bool config = false;
  bool operator==(const FileEntry&) const = default;
};

struct Archive {
  std::string url;
  std::uint64_t size = 0;
  std::string sha256;
  bool operator==(const Archive&) const = default;
};

struct Alias {
  std::string from;
  std::string to;
  bool operator==(const Alias&) const = default;
};

struct Component {
  std::string id;
  std::string name;
  std::string version;
  bool optional = false;
  std::optional<std::string> description;
  std::optional<std::string> files_url;
  std::vector<Archive> archives;
  std::vector<FileEntry> files;
  std::vector<Alias> aliases;
  bool operator==(const Component&) const = default;
};

struct NewsItem {
  std::string title;
  std::optional<std::string> date;
  std::string body;
  std::optional<std::string> url;
  bool operator==(const NewsItem&) const = default;
};

struct LauncherRelease {
  std::string version;
  std::string url;
  std::string sha256;
  bool operator==(const LauncherRelease&) const = default;
};

struct Manifest {
  std::uint32_t format = 0;
  std::string name;
  std::string version;
  std::optional<std::string> released;
  std::string profile;
  std::vector<NewsItem> news;
  std::vector<Component> components;
  std::optional<LauncherRelease> launcher;
  bool operator==(const Manifest&) const = default;
};

// Reads a manifest from the server's bytes; the error is the reader's text.
Result<Manifest> parse_manifest(std::string_view bytes);

}  // namespace orv
