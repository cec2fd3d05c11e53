#pragma once
// Which programs hold install files: by default the core's process queries (the Restart
// Manager and the process list); set_holder_queries lets a caller answer instead.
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
