#pragma once
// What the two install-location dialogs show: the once-only offer of a folder of its own for
// an install that shares the launcher's folder, and the change-location dialog with what a
// move to the chosen folder would do.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "ui/dialog_state.h"

namespace orv::ui {

struct OwnFolderView {
  std::string body;
  std::optional<std::string> suggestion;  // "Suggested: {}", one line
  bool move_there = false;                // "Move it there"
};
OwnFolderView own_folder_view(std::uint64_t install_size, const std::filesystem::path& install_dir,
                              const std::optional<std::filesystem::path>& suggested);
inline constexpr const char* OWN_FOLDER_NOTE = "We'll only ask once. You can change this any time in Settings.";

enum class OwnFolderAnswer { MoveThere, Choose, Keep };

struct ChangeLocationView {
  std::string from, to;
  std::string moves;
  std::string verdict;
  std::uint32_t verdict_colour = 0;
  bool move_enabled = false;
  bool fresh_enabled = false;
  std::string fresh_hover;
};

// "{entries other than .orvandel}, launcher data"
std::string moved_names(const std::vector<std::string>& entries);
ChangeLocationView change_location_view(const RelocatePrompt& prompt, bool busy);

enum class ChangeLocationAnswer { Move = 0, Fresh = 1, Cancel = 2 };

}  // namespace orv::ui
