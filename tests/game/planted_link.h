#pragma once
// A folder outside the folders the save tools work in, holding one file, and links planted
// to it under the names those tools write or remove: whatever the tools do, nothing outside
// may change (no file written, made or removed there, the folder not emptied).
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/utf8.h"
#include "support/save_writer.h"

namespace orv::test {

// What a planted link leads to: the outside file, the outside folder, or a name in the
// outside folder that nothing holds yet (a file made through the link would appear there).
enum class LinkTo { File, Folder, Nothing };

class OutsideFolder {
 public:
  explicit OutsideFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    write_bytes(file(), {'k', 'e', 'e', 'p'});
  }
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path file() const { return folder_ / "keep.txt"; }

  // Makes `at` a link to the outside; false where the system makes none (Wine).
  bool plant(const std::filesystem::path& at, LinkTo to) const {
    std::error_code ec;
    std::filesystem::create_directories(at.parent_path(), ec);
    if (to == LinkTo::Folder) std::filesystem::create_directory_symlink(folder_, at, ec);
    else std::filesystem::create_symlink(to == LinkTo::File ? file() : folder_ / "made.txt", at, ec);
    return !ec;
  }

  // Every entry below the folder with its bytes; {"keep.txt=keep"} while nothing reached it.
  std::vector<std::string> contents() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder_)) {
      std::string entry = path_text(e.path().lexically_relative(folder_)) + "=";
      if (std::filesystem::is_regular_file(std::filesystem::symlink_status(e.path()))) {
        auto bytes = read_bytes(e.path());
        entry.append(bytes.begin(), bytes.end());
      }
      out.push_back(std::move(entry));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::vector<std::string> untouched() { return {"keep.txt=keep"}; }

 private:
  std::filesystem::path folder_;
};

}  // namespace orv::test
