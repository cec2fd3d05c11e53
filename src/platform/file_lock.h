#pragma once
// An exclusive lock on a whole file, shared with other processes: flock on POSIX,
// LockFileEx on Windows. The lock lives as long as the object (or until release); the
// system drops it when the process ends, so a killed holder never leaves it stuck.
#include <cstdint>
#include <filesystem>

#include "base/files.h"

namespace orv::platform {

namespace fs = std::filesystem;

class OwnedTree;

// Whether the Windows entry under a lock file's name is a file of the lock's own, locked as it
// is, from its attributes, its reparse tag and its number of names (hard links): a file with
// one name. A link (a name surrogate), a folder or a file with a name elsewhere too is replaced
// by a new file first; any other reparse point, such as a cloud placeholder, is the file it
// stands for. A pure decision, so both builds test it.
bool windows_lock_file_is_own(std::uint32_t attributes, std::uint32_t reparse_tag, std::uint32_t links);

class FileLock {
 public:
  enum class Outcome { Locked, HeldElsewhere, Failed };

  FileLock() = default;
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock on the file `relative` of `tree` without waiting, creating the file new when
  // it is missing. The path is walked from the tree's folder as every path of the tree is: a
  // link at any part on the way is refused (Failed, `error` naming it), and the file is made,
  // replaced and removed by its name in the folder that walk reached. A link left under the
  // file's own name (symbolic or hard) is never locked through: a new file takes the name by a
  // rename first. A file replaced under the name while it was being locked is let go and the
  // new one tried. HeldElsewhere when another handle (in this process or another) holds it;
  // Failed with `error` set when the file cannot be opened or locked for another reason.
  Outcome try_lock(const OwnedTree& tree, const fs::path& relative, FileError& error);
  bool held() const;
  // Drops the lock and closes the file (the file itself stays).
  void release();
  // Removes the file while still holding it, then drops the lock: no other process can
  // take the lock on that file in between, and one that opened it meanwhile sees that it
  // is gone and starts again with a new file. Errors are ignored.
  void release_and_remove();

 private:
  // The POSIX descriptor or the Windows handle, as an integer wide enough for both.
  long long handle_ = -1;
  // The file's path on Windows; on POSIX its name in the folder held open as `folder_`.
  fs::path file_;
  long long folder_ = -1;
};

}  // namespace orv::platform
