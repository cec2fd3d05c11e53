#pragma once
// What a link planted under one of the launcher's fixed names leads to: a file and a folder
// with a file in it, both outside the folder the code works in, and whether either changed;
// and what else a reader may meet where a file of its own belongs: a named pipe, a link to a
// device that never ends.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace orv::test {

namespace fs = std::filesystem;

class Outside {
 public:
  // Makes the two targets in `where`, a folder of the test's own beside the one under test.
  explicit Outside(const fs::path& where) : file_(where / "outside.txt"), folder_(where / "outside-folder") {
    fs::create_directories(folder_);
    std::ofstream(file_, std::ios::binary) << FILE_BYTES;
    std::ofstream(folder_ / "inside.txt", std::ios::binary) << FILE_BYTES;
  }

  // Plants a link at `at` to the file or to the folder; the error when the system makes no
  // links here (the caller skips).
  std::error_code plant(const fs::path& at, bool to_folder) const {
    std::error_code ec;
    if (to_folder) fs::create_directory_symlink(folder_, at, ec);
    else fs::create_symlink(file_, at, ec);
    return ec;
  }

  // Both targets still as they were made: the file's bytes, the folder's one file.
  bool untouched() const {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(file_, ec)) || read(file_) != FILE_BYTES) return false;
    if (!fs::is_directory(fs::symlink_status(folder_, ec))) return false;
    std::size_t count = 0;
    for (auto it = fs::directory_iterator(folder_, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
      ++count;
    return count == 1 && read(folder_ / "inside.txt") == FILE_BYTES;
  }

  const fs::path& file() const { return file_; }
  const fs::path& folder() const { return folder_; }

 private:
  static constexpr const char* FILE_BYTES = "the player's own";
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path file_;
  fs::path folder_;
};

// Makes a named pipe at `at` that nobody writes to (a reader that waits for it waits for
// ever); false where the system makes none (Windows).
inline bool plant_fifo(const fs::path& at) {
#ifdef _WIN32
  (void)at;
  return false;
#else
  std::error_code ec;
  fs::create_directories(at.parent_path(), ec);
  return ::mkfifo(at.c_str(), 0600) == 0;
#endif
}

// Makes `at` a link to a device that gives bytes for ever (/dev/zero); the error where there is
// none or no links are made.
inline std::error_code plant_endless_link(const fs::path& at) {
  std::error_code ec;
  if (!fs::exists("/dev/zero", ec)) return std::make_error_code(std::errc::no_such_device);
  fs::create_directories(at.parent_path(), ec);
  fs::create_symlink("/dev/zero", at, ec);
  return ec;
}

}  // namespace orv::test
