#pragma once
// The files of a release gathered across its components: one per file of the install,
// whichever components list it and however they spell it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/manifest.h"

namespace orv {

namespace fs = std::filesystem;

// One file of the install as the release describes it. A path belongs to the file it
// names, not to the component that lists it: the first entry naming the file places it
// (the "core" component's entries first), and the file is a configuration file when any
// entry lists it as one.
struct ReleaseFile {
  const std::string* key = nullptr;  // install_path_key of its entries' paths
  const FileEntry* placed_by = nullptr;
  bool config = false;
};

class ReleaseFiles {
 public:
  // Every file of the components, "core" first and the rest in their order. The
  // components are referred to, not copied: they must outlive the value.
  ReleaseFiles(const fs::path& install_dir, const std::vector<Component>& components);
  // The files of one list of entries alone.
  ReleaseFiles(const fs::path& install_dir, const std::vector<FileEntry>& files);
  ReleaseFiles(ReleaseFiles&&) = default;
  ReleaseFiles& operator=(ReleaseFiles&&) = default;
  ReleaseFiles(const ReleaseFiles&) = delete;
  ReleaseFiles& operator=(const ReleaseFiles&) = delete;

  // "{a} and {b} name the same file" for the first two entries that name one file with
  // other bytes (digest or size): the install could hold only one of them, and the record
  // would vouch for both. A release with such a pair is refused whole.
  const std::optional<std::string>& conflict() const { return conflict_; }

  // The file each entry of a gathered list names, in the list's order; empty for a list
  // that was not gathered.
  const std::vector<const ReleaseFile*>& files_of(const std::vector<FileEntry>& files) const;
  // How many different path texts a gathered list holds (what a record of it keeps).
  std::size_t distinct_paths(const std::vector<FileEntry>& files) const;
  // The file of the release under an install_path_key, or none when no entry names it.
  const ReleaseFile* find(const std::string& key) const;

 private:
  struct Listing {
    const std::vector<FileEntry>* entries = nullptr;
    std::vector<const ReleaseFile*> files;
    std::size_t distinct = 0;
  };
  void add(const fs::path& install_dir, const std::vector<FileEntry>& entries);
  const Listing* listing(const std::vector<FileEntry>& files) const;

  struct Node {
    ReleaseFile file;
    std::size_t last_listing = 0;  // the listing that named it last, counted from 1
  };
  std::unordered_map<std::string, Node> by_key_;
  std::vector<Listing> listings_;
  // Where each gathered list's listing is: a release may have thousands of components.
  std::unordered_map<const std::vector<FileEntry>*, std::size_t> listing_of_;
  std::optional<std::string> conflict_;
};

}  // namespace orv
