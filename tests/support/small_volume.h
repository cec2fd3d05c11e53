#pragma once
// A small volume of its own for tests of a full disk: a tmpfs of a few MiB mounted on a
// folder for the life of the object. Only where the machine allows mounting (Linux as
// root); elsewhere mounted() is false and the test skips.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/utf8.h"

namespace orv::test {

class SmallVolume {
 public:
  SmallVolume(const std::filesystem::path& folder, int mib) : folder_(path_text(folder)) {
    if (folder_.find('\'') != std::string::npos) return;
    const std::string command =
        "mount -t tmpfs -o size=" + std::to_string(mib) + "m orvandel-test '" + folder_ + "' >/dev/null 2>&1";
    mounted_ = folder_.starts_with("/") && std::system(command.c_str()) == 0;
  }
  ~SmallVolume() {
    if (mounted_) (void)std::system(("umount '" + folder_ + "' >/dev/null 2>&1").c_str());
  }
  SmallVolume(const SmallVolume&) = delete;
  SmallVolume& operator=(const SmallVolume&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace orv::test
