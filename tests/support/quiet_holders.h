#pragma once
// Stand-in games that other tests on this machine start hold files of their own: while a
// QuietHolders lives, nothing counts as holding install files, so those tests cannot stop
// an install or update run.
#include <filesystem>
#include <string>
#include <vector>

#include "install/holder_queries.h"

namespace orv::test {

class QuietHolders {
 public:
  QuietHolders() : saved_(holder_queries()) {
    set_holder_queries({[](const std::filesystem::path&) { return FilesInUse{}; },
                        [](const std::filesystem::path&) { return std::vector<std::string>{}; }, nullptr});
  }
  ~QuietHolders() { set_holder_queries(saved_); }
  QuietHolders(const QuietHolders&) = delete;
  QuietHolders& operator=(const QuietHolders&) = delete;

 private:
  HolderQueries saved_;
};

}  // namespace orv::test
