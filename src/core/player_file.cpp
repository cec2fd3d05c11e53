#include "core/player_file.h"

#include <string>
#include <utility>

namespace orv {

Result<PlayerFile, FileError> open_player_file(const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(folder);
  if (!tree) {
    fs::path temporary = path;
    temporary += std::string(PLAYER_FILE_SUFFIX);
    return FileError{temporary, tree.error().reason};
  }
  return PlayerFile{std::move(*tree), path.filename()};
}

MaybeFileError write_player_file(const fs::path& path, std::string_view bytes) {
  Result<PlayerFile, FileError> target = open_player_file(path);
  if (!target) return target.error();
  return target->folder.write_file(target->name, bytes, PLAYER_FILE_SUFFIX);
}

}  // namespace orv
