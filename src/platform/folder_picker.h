#pragma once
// The system's folder picker: modal, blocking the calling thread while it is open.
#include <filesystem>
#include <optional>
#include <string>

namespace orv::platform {

// Windows: the file-open dialog in folder-picking mode; elsewhere `zenity
// --file-selection --directory` when it is installed. Opens in `start` when given. The
// picked folder, or none when the player cancels or no picker can be shown.
std::optional<std::filesystem::path> pick_folder(const std::string& title,
                                                 const std::optional<std::filesystem::path>& start);

}  // namespace orv::platform
