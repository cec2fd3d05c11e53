#pragma once
// The one way code above the platform changes the file system. An OwnedTree is opened on a
// folder the caller trusts (the install, the launcher folder, the data folder, a save folder,
// the temporary folder, the folder the player picked); every path handed to its methods is
// relative to that folder and is walked one part at a time from it. A link (on Windows a
// name surrogate: a symbolic link or a junction; any other reparse point, such as a cloud
// placeholder, is the file or folder it stands for) at any part below the folder is refused,
// so nothing is ever created, written, renamed or removed through one. On Linux every step is
// taken relative to an open folder descriptor (openat, mkdirat, renameat, unlinkat with
// O_NOFOLLOW), so nothing can be swapped in between the check and the use; on Windows each
// part is opened with FILE_FLAG_OPEN_REPARSE_POINT and held, without FILE_SHARE_DELETE, while
// the operation runs.
//
// Files are written created new under a temporary name beside their target and renamed into
// place, so a reader finds the old file or the new one; a file with more than one hard link
// is therefore replaced, never written into. Removal unlinks names and never enters a link.
// Errors name the path that failed (the tree's folder joined with the relative path) and give
// the system's own words.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "base/result.h"
#include "platform/file_tree.h"

namespace orv::platform {

namespace fs = std::filesystem;

class OwnedTree;

// The waits after the first four attempts of a rename or copy that another program
// blocks (access denied, sharing or lock violation): five attempts over 3.25 s.
inline constexpr std::chrono::milliseconds IN_USE_WAITS[] = {
    std::chrono::milliseconds(250), std::chrono::milliseconds(500), std::chrono::milliseconds(1000),
    std::chrono::milliseconds(1500)};

// A file opened through a tree: a new file being written (under its temporary name until
// commit), or an existing one opened for reading. Not copyable; closes on destruction, and a
// new file that was never committed is removed then.
class TreeFile {
 public:
  TreeFile(TreeFile&&) noexcept;
  TreeFile& operator=(TreeFile&&) noexcept;
  ~TreeFile();

  // Writes all of `bytes` at the current position.
  MaybeFileError write(const char* data, std::size_t size);
  // Reads up to `size` bytes at the current position; 0 at the end.
  Result<std::size_t, FileError> read(char* data, std::size_t size);
  // Reads up to `size` bytes from `offset`, leaving no position behind that another read_at
  // depends on: several threads may read one file this way at once. 0 at the end.
  Result<std::size_t, FileError> read_at(std::uint64_t offset, char* data, std::size_t size) const;
  // Moves the position (origin: 0 from the start, 1 from the current position, 2 from the end).
  MaybeFileError seek(std::int64_t offset, int origin);
  std::uint64_t tell() const;
  // The file's size now.
  Result<std::uint64_t, FileError> size() const;
  // A new file: flushed to the disk when asked (the program's records, copies of the player's
  // files; a download is checked before anything relies on it and need not be), then renamed
  // over its target, trying again after each of IN_USE_WAITS while another program holds the
  // target. The target keeps nothing of what it replaces but its permission bits.
  MaybeFileError commit(bool flush = true);
  // The path the file will have (or has, for a file opened for reading).
  const fs::path& path() const;

  struct Impl;

 private:
  friend class OwnedTree;
  explicit TreeFile(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The size bounds of OwnedTree::read_file, in bytes.
inline constexpr std::uint64_t KIB = 1024;
inline constexpr std::uint64_t MIB = 1024 * KIB;

// The suffix under which copy_file_from writes a copy before it takes its name.
inline constexpr std::string_view COPY_SUFFIX = ".copy.tmp";

// Whether a rename or a copy may take the place of an entry already under the target name.
enum class Replace { No, Yes };
// Whether a rename or a copy waits while another program holds its target (trying again
// after each of IN_USE_WAITS), or fails at once for a caller that keeps a schedule of its own.
enum class InUse { Wait, Fail };

class OwnedTree {
 public:
  // Opens the existing folder `root`, which the caller trusts as it is named (links on the way
  // to it included). Fails when it is missing or not a folder.
  static Result<OwnedTree, FileError> open(const fs::path& root);
  // The same for a folder other users of the machine share (the temporary folder): the files
  // made in it are the owner's alone, 0600 on Linux, and take no permission bits over from a
  // file they replace. (On Windows the per-user temporary folder's access list does this.)
  static Result<OwnedTree, FileError> open_private(const fs::path& root);
  // The same as open, creating `root` and its missing parents first (the path the caller trusts).
  static Result<OwnedTree, FileError> open_or_create(const fs::path& root);

  OwnedTree(OwnedTree&&) noexcept;
  OwnedTree& operator=(OwnedTree&&) noexcept;
  ~OwnedTree();

  // The tree's folder, and a relative path joined to it (for reading and for messages).
  const fs::path& root() const;
  fs::path path(const fs::path& relative) const;

  // A tree on the folder `relative` below this one, walked as every other path is (a link on
  // the way is refused); created with its missing parents when `create`.
  Result<OwnedTree, FileError> subtree(const fs::path& relative, bool create = false) const;

  // What the entry at `relative` is (its kind, size and last write), its last part never followed. None when nothing is
  // there or a part on the way is not a folder (a link on the way is an error).
  Result<std::optional<EntryInfo>, FileError> entry(const fs::path& relative) const;

  // Creates the folder `relative` and its missing parents; a folder already there is fine, a
  // link or a file in the way of any part is an error.
  MaybeFileError make_folders(const fs::path& relative) const;

  // Writes `bytes` to `relative` whole: created new as `relative` + `suffix`, flushed, and
  // renamed over `relative` (TreeFile::commit). In a folder of the player's the suffix is one
  // no file of theirs would carry.
  MaybeFileError write_file(const fs::path& relative, std::string_view bytes, std::string_view suffix = ".tmp") const;
  // A new file to be written a piece at a time under `relative` + `suffix`, put in place by
  // commit. What held the temporary name (a leftover, a link) is removed first, as a name.
  Result<TreeFile, FileError> create_file(const fs::path& relative, std::string_view suffix = ".tmp") const;
  // Creates `relative` itself new, failing when the name is taken (exclusive creation): for a
  // marker or a lock file whose name is the point.
  Result<TreeFile, FileError> create_new(const fs::path& relative) const;
  // Opens an existing file for reading, walked as every path is, its last part never
  // followed either (a link there is refused). It is opened without waiting, so a named pipe
  // cannot hold the caller up, and anything but a regular file (on Windows: a file on a disk)
  // is refused with a text naming it: a pipe, a device, a socket, a folder. On Windows the
  // file stays open to other programs' reads, writes and deletion (the game's saves, the logs
  // being written).
  Result<TreeFile, FileError> open_read(const fs::path& relative) const;
  // The whole of the file `relative` (open_read), refused without reading it when it is larger
  // than `bound` bytes, as it is when it grows past them while it is read: the caller names
  // what such a file can sensibly hold.
  Result<std::string, FileError> read_file(const fs::path& relative, std::uint64_t bound) const;
  // Reads the file `relative` (open_read) from start to end, handing each piece of at most
  // `piece_size` bytes to `piece` as it arrives; the pieces before an error have been handed over.
  MaybeFileError read_pieces(const fs::path& relative, std::size_t piece_size,
                             const std::function<void(const char*, std::size_t)>& piece) const;
  // The entries of the folder `relative` (the tree's own folder when it is empty), each as the
  // listing tells it: a link is listed as a Link and never entered. The folder itself is
  // walked to as every path is; a link there is refused.
  Result<std::vector<FolderEntry>, FileError> list(const fs::path& relative = {}) const;

  // Renames `from` to `to`, both in this tree; with Replace::Yes a file under `to` is replaced
  // (trying again after each of IN_USE_WAITS while another program holds either, unless
  // InUse::Fail), else the rename fails when `to` exists. A rename never copies: two volumes
  // are an error.
  MaybeFileError rename(const fs::path& from, const fs::path& to, Replace replace = Replace::No,
                        InUse in_use = InUse::Wait) const;
  // The same from another tree's entry.
  MaybeFileError rename_from(const OwnedTree& from_tree, const fs::path& from, const fs::path& to,
                             Replace replace = Replace::No, InUse in_use = InUse::Wait) const;

  // Copies the regular file `from` of `from_tree` to `to` here: created new under a temporary
  // name, each piece handed to `on_piece` before it is written, flushed and renamed into place
  // (over a file already there with Replace::Yes, waiting for it as rename does). The copy
  // keeps the permission bits, never a Windows read-only mark.
  MaybeFileError copy_file_from(const OwnedTree& from_tree, const fs::path& from, const fs::path& to,
                                Replace replace = Replace::No,
                                const std::function<void(const char*, std::size_t)>& on_piece = {},
                                InUse in_use = InUse::Wait) const;
  // Gives the regular file `to` here the permission bits of the regular file `from` of
  // `from_tree` (the executable bits included); neither is taken through a link. Windows keeps
  // no such bits on a file: there both are only looked at.
  MaybeFileError copy_permissions_from(const OwnedTree& from_tree, const fs::path& from, const fs::path& to) const;
  // Makes `to` a link with the same target as the link `from` of `from_tree`; `to` must not exist.
  MaybeFileError copy_link_from(const OwnedTree& from_tree, const fs::path& from, const fs::path& to) const;
  // Makes `link` a hard link to the existing file `target`, both in this tree.
  MaybeFileError hard_link(const fs::path& target, const fs::path& link) const;

  // Removes the name `relative`: a file or a link (the link itself). Nothing there is not an
  // error; a folder is.
  MaybeFileError remove(const fs::path& relative) const;
  // Removes `relative` and, for a folder, everything in it; a link met anywhere is removed as a
  // link and never entered. Goes on past errors and returns the first. Nothing there is fine.
  MaybeFileError remove_tree(const fs::path& relative) const;
  // Removes the folder `relative` only when it is empty (a link is not a folder).
  MaybeFileError remove_empty_folder(const fs::path& relative) const;

  // Sets a file's last-write time, in 100-nanosecond steps since 1601-01-01 UTC.
  MaybeFileError set_write_time(const fs::path& relative, std::uint64_t time) const;

  // For the platform's own code that acts on one entry in its own way (a lock on a file of the
  // tree): walks to the folder that holds `relative` as every method does and calls `use` while
  // that walk holds, with the folder's descriptor and the last part's name on Linux, and with
  // -1 and the whole path on Windows (the folders on the way held, as in every method). `use`
  // must not keep the descriptor beyond the call (it may duplicate it).
  MaybeFileError with_folder_of(const fs::path& relative,
                                const std::function<MaybeFileError(long long folder, const fs::path& name)>& use) const;

  struct Impl;

 private:
  explicit OwnedTree(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// What the gateway is about to ask of the system on disk: flush a new file to the disk before
// it takes its name, rename an entry, remove a name.
enum class TreeStep { Flush, Rename, Remove };
// Called just before each such step with the path it acts on (a rename's new name, the file
// flushed). One watch for the whole process, none unless a test sets one (an empty function
// takes it away): a test counts the flushes before a rename with it, or ends the process at a
// chosen step as a kill would. Not for use while other threads use the gateway.
using TreeStepWatch = std::function<void(TreeStep step, const fs::path& path)>;
void watch_tree_steps(TreeStepWatch watch);
namespace detail {
// Tells the watch, when one is set; the platform's gateway calls it.
void tree_step(TreeStep step, const fs::path& path);
}  // namespace detail

// Whether `relative` is a path the gateway walks: not empty, not absolute, no root or drive,
// and no part made of dots and spaces alone ("." and "..", and what Windows reads as them). The methods refuse every
// other path with EINVAL / ERROR_INVALID_NAME.
bool is_tree_relative(const fs::path& relative);

}  // namespace orv::platform
