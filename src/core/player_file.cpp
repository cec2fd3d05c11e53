#include "core/player_file.h"

#include <string>
#include <utility>

namespace orv {

Result<PlayerFile, FileError> open_player_file(const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(folder);
  if (!tree) return FileError{path, tree.error().reason, tree.error().code};
  return PlayerFile{std::move(*tree), path.filename()};
}

MaybeFileError write_player_file(const fs::path& path, std::string_view bytes) {
  Result<PlayerFile, FileError> target = open_player_file(path);
  if (!target) return target.error();
  MaybeFileError e = target->folder.write_file(target->name, bytes, PLAYER_FILE_SUFFIX);
  // The player asked for the file, not for the name it is written under first.
  fs::path temporary = target->folder.path(target->name);
  temporary += std::string(PLAYER_FILE_SUFFIX);
  if (e && e->path == temporary) e->path = path;
  return e;
}

}  // namespace orv
