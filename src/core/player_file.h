#pragma once
// Files written where the player points (an archive, the icon, a screenshot). The folder
// that holds the named file is trusted as it is named; the file is written through a tree
// opened on that folder, created new under a temporary name that no file of the player's
// would carry and renamed into place, so whatever held either name (a leftover, a link) is
// replaced as a name and never written through.
#include <filesystem>
#include <string_view>

#include "base/files.h"
#include "base/result.h"
#include "platform/owned_tree.h"

namespace orv {

// The suffix of a file being written in a folder of the player's.
inline constexpr std::string_view PLAYER_FILE_SUFFIX = ".orvandel.tmp";

// The folder that holds a file the player named, and the file's own name in it.
struct PlayerFile {
  platform::OwnedTree folder;
  fs::path name;
};

// A tree on the folder that holds `path` (the current folder for a bare name). A folder
// that cannot be opened is told as the file the player asked for, which could not be made.
Result<PlayerFile, FileError> open_player_file(const fs::path& path);

// Writes `bytes` whole to `path` that way; an error names `path`, never its temporary name.
MaybeFileError write_player_file(const fs::path& path, std::string_view bytes);

}  // namespace orv
