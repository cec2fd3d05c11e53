#pragma once
// Which programs hold install files. The answers come from the process queries of the
// core (the Restart Manager and the process list); the program's entry wires them in at
// start with set_holder_queries. Until then nothing is known to hold anything.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/locks.h"

namespace orv {

struct HolderQueries {
  // Every program holding files of the install (the game, Mod Engine 3, the rest).
  std::function<FilesInUse(const std::filesystem::path& install_dir)> who_has_files_open;
  // The descriptions of the programs (other than this one) holding one file.
  std::function<std::vector<std::string>(const std::filesystem::path& file)> programs_holding;
  // The list of a FilesInUse as the messages show it.
  std::function<std::string(const FilesInUse&)> lockers_text;
};

void set_holder_queries(HolderQueries queries);
const HolderQueries& holder_queries();

}  // namespace orv
