#pragma once
// An exclusive lock on a whole file, shared with other processes: flock on POSIX,
// LockFileEx on Windows. The lock lives as long as the object (or until release); the
// system drops it when the process ends, so a killed holder never leaves it stuck.
#include <filesystem>
#include <system_error>

namespace orv::platform {

namespace fs = std::filesystem;

class FileLock {
 public:
  enum class Outcome { Locked, HeldElsewhere, Failed };

  FileLock() = default;
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Creates `file` when missing and takes the lock without waiting. HeldElsewhere when
  // another handle (in this process or another) holds it; Failed with `error` set when
  // the file cannot be opened or locked for another reason.
  Outcome try_lock(const fs::path& file, std::error_code& error);
  bool held() const;
  // Drops the lock and closes the file (the file itself stays).
  void release();

 private:
  // The POSIX descriptor or the Windows handle, as an integer wide enough for both.
  long long handle_ = -1;
};

}  // namespace orv::platform
