/*
 * Gathers every file entry of a release into one node per install_path_key, so that entries
 * spelling the same install file differently share one ReleaseFile. Each gathered entry list
 * becomes a Listing that holds, in list order, pointers to those shared files; listing_of_ finds
 * that Listing again from the list's address. add does all of the gathering. The constructors only
 * reserve room and choose the order in which lists are added, and the lookups read what add built.
 */
#include "core/release_files.h"

#include <unordered_set>

#include "base/ascii.h"
#include "core/paths.h"

namespace orv {

ReleaseFiles::ReleaseFiles(const fs::path& install_dir, const std::vector<Component>& components) {
  std::size_t count = 0;
  for (const Component& c : components) count += c.files.size();
  by_key_.reserve(count);
  listings_.reserve(components.size());
  listing_of_.reserve(components.size());
  // "core" is added in a pass of its own before the rest, so its entries place any file they share
  // with another component.
  for (const Component& c : components)
    if (c.id == "core") add(install_dir, c.files);
  for (const Component& c : components)
    if (c.id != "core") add(install_dir, c.files);
}

ReleaseFiles::ReleaseFiles(const fs::path& install_dir, const std::vector<FileEntry>& files) {
  by_key_.reserve(files.size());
  add(install_dir, files);
}

void ReleaseFiles::add(const fs::path& install_dir, const std::vector<FileEntry>& entries) {
  // The index is recorded before emplace_back, so it equals the new listing's position in
  // listings_.
  listing_of_.emplace(&entries, listings_.size());
  Listing& listing = listings_.emplace_back();
  listing.entries = &entries;
  listing.files.reserve(entries.size());
  // Listing numbers count from 1, so a node's last_listing of 0 means that no listing has named it
  // yet.
  const std::size_t number = listings_.size();
  bool named_twice = false;  // an entry of this list names a file an earlier entry of it named
  for (const FileEntry& e : entries) {
    auto [it, fresh] = by_key_.try_emplace(install_path_key(install_dir, e.path));
    Node& node = it->second;
    ReleaseFile& file = node.file;
    if (fresh) {
      file.key = &it->first;
      file.placed_by = &e;
    } else {
      const FileEntry& first = *file.placed_by;
      // Only the first conflict is kept. Digests compare without regard to case, so "AB…" and
      // "ab…" agree, while a size difference alone is enough to conflict.
      if (!conflict_ && (first.size != e.size || !ascii_iequals(first.sha256, e.sha256)))
        conflict_ = first.path + " and " + e.path + " name the same file";
      // last_listing equal to this list's number means the same list already named this file under
      // some spelling.
      if (node.last_listing == number) named_twice = true;
    }
    file.config = file.config || e.config;
    node.last_listing = number;
    listing.files.push_back(&file);
  }
  listing.distinct = entries.size();
  // The path texts are counted only when the list named a file twice. Two spellings that share one
  // key count 2, while the same text written twice counts 1.
  if (named_twice) {
    std::unordered_set<std::string_view> texts;
    texts.reserve(entries.size());
    for (const FileEntry& e : entries) texts.insert(e.path);
    listing.distinct = texts.size();
  }
}

const ReleaseFiles::Listing* ReleaseFiles::listing(const std::vector<FileEntry>& files) const {
  auto it = listing_of_.find(&files);
  return it == listing_of_.end() ? nullptr : &listings_[it->second];
}

const std::vector<const ReleaseFile*>& ReleaseFiles::files_of(const std::vector<FileEntry>& files) const {
  static const std::vector<const ReleaseFile*> none;
  const Listing* l = listing(files);
  return l ? l->files : none;
}

std::size_t ReleaseFiles::distinct_paths(const std::vector<FileEntry>& files) const {
  const Listing* l = listing(files);
  return l ? l->distinct : 0;
}

const ReleaseFile* ReleaseFiles::find(const std::string& key) const {
  auto it = by_key_.find(key);
  return it == by_key_.end() ? nullptr : &it->second.file;
}

}  // namespace orv
