#pragma once
// What the files-in-use dialog shows for the programs holding install files, and the texts
// of its outcomes.
#include <optional>
#include <string>
#include <vector>

#include "ui/dialog_state.h"

namespace orv::ui {

struct FilesInUseView {
  std::string title;
  std::string body;
  std::vector<std::string> lines;  // the processes, then the other programs
  std::optional<std::string> message;
  bool close_button = false;  // "Close Nightreign"
  bool buttons_enabled = true;
};

// Some process in the list is the game (ASCII case ignored).
bool game_among(const FilesInUse& files);
FilesInUseView files_in_use_view(const LockersPrompt& prompt, bool busy);

// "Couldn't close {}. Restart your PC, then press Update."
std::string close_failed_message(const std::vector<CloseFailure>& failures);
// "Still open: {}."
std::string still_open_message(const FilesInUse& files);
// The re-check's verdict: whether the update may go ahead. After "Close", programs in
// `others` hold it back too; after "Try again" only the game and Mod Engine 3 do.
bool files_in_use_clear(const FilesInUse& now, bool after_close);

enum class FilesInUseAnswer { Close = 0, TryAgain = 1, Cancel = 2 };

}  // namespace orv::ui
