#pragma once
// What a link planted under one of the launcher's fixed names leads to: a file and a folder
// with a file in it, both outside the folder the code works in, and whether either changed.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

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

}  // namespace orv::test
