#pragma once
// What a name or a path comes to once the system has read it: the form in which it gives a
// name back, where a path really leads, and which entry it is. Decisions about whether one
// path lies inside another are taken on these, never on the text alone.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orv::platform {

namespace fs = std::filesystem;

// One name inside `folder` as the system reads it. Windows drops trailing dots and spaces
// from a name and also finds an entry under its short (8.3) name, so there the name comes
// back without them and, when an existing entry answers to a short name, as that entry's
// own name ("_ORV~S3M." in a folder holding .orvandel gives ".orvandel"). Other systems
// take every name as it stands. Empty when nothing is left of the name.
std::string name_as_read(const fs::path& folder, std::string_view name);
// Whether name_as_read could give `name` back otherwise; when false a caller need not ask.
bool name_may_read_otherwise(std::string_view name);

// Which entry a path names on its volume (device and inode; volume serial and file id).
// A final link is not followed: a link is an entry of its own.
struct EntryIdentity {
  std::uint64_t volume = 0;
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  bool operator==(const EntryIdentity&) const = default;
};
std::optional<EntryIdentity> entry_identity(const fs::path& path);

// Where an existing path leads: every link and junction followed, short names, trailing
// dots and drive letters mapped onto folders resolved (realpath; GetFinalPathNameByHandleW,
// without its "\\?\"). None when the path cannot be opened.
std::optional<fs::path> final_path(const fs::path& path);

}  // namespace orv::platform
