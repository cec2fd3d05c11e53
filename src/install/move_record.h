#pragma once
// The record of a move in progress, kept beside the launcher's settings file from before
// the move's first change on disk until its last: a launcher that starts (or moves or
// uninstalls) after an interrupted move reads it to finish the move, when the settings
// file already names the new folder, or to undo it, when it does not.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace orv {

namespace fs = std::filesystem;

// A text file the move rewrites to name the new folder, and the SHA-256 of its new text:
// recorded before the file is replaced, so a run after a kill tells a file that was rewritten
// from one that was not, and rewrites each text once.
struct RewrittenText {
  fs::path file;
  std::string sha256;
  bool operator==(const RewrittenText&) const = default;
};

struct MoveRecord {
  fs::path from;                     // the old install folder
  fs::path to;                       // the new one
  bool copy = false;                 // copied (else moved by renames)
  bool target_existed = false;       // the new folder was there before the move
  bool target_had_state = false;     // ... and held a state folder of its own
  bool texts_rewritten = false;      // the install's own texts name the new folder already
  std::vector<std::string> entries;  // the install's top-level names
  std::vector<RewrittenText> texts;  // the texts rewritten so far, each before its file is replaced
  bool operator==(const MoveRecord&) const = default;
};

// `orvandel-launcher.move` in the launcher folder.
fs::path move_record_path(const fs::path& launcher_dir);

// Written whole through a temporary name. The error is the file's path and the system's text.
MaybeError write_move_record(const fs::path& launcher_dir, const MoveRecord& record);
// None when there is no record; a record that cannot be read is removed.
std::optional<MoveRecord> read_move_record(const fs::path& launcher_dir);
void remove_move_record(const fs::path& launcher_dir);

}  // namespace orv
