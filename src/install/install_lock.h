#pragma once
// One writer per install: every run that changes an install's files (install, update,
// verify, move, uninstall) holds an exclusive lock on `.orvandel/lock` while it works, so
// two launchers never put files in place under each other.
#include <filesystem>
#include <string>

#include "base/result.h"
#include "platform/file_lock.h"

namespace orv {

namespace fs = std::filesystem;

// The text a second writer gets.
inline constexpr const char* INSTALL_BUSY_TEXT = "another Orvandel launcher is updating this install";

// Held for as long as the object lives; release() drops it early (before the `.orvandel`
// folder itself is removed or moved, for instance).
class InstallLock {
 public:
  InstallLock() = default;
  void release() { lock_.release(); }
  bool held() const { return lock_.held(); }

 private:
  friend Result<InstallLock> lock_install(const fs::path& install_dir);
  platform::FileLock lock_;
};

// The lock file of an install: `.orvandel/lock`.
fs::path install_lock_path(const fs::path& install_dir);

// Creates `.orvandel` when missing and takes the lock without waiting. The error is
// INSTALL_BUSY_TEXT when another launcher holds it, else the system's text.
Result<InstallLock> lock_install(const fs::path& install_dir);

}  // namespace orv
