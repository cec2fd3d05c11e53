#pragma once
// Handing files, folders and addresses to the desktop.
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace orv::platform {

// Windows: notepad.exe with the path; elsewhere the desktop's text editor.
MaybeError start_text_editor(const std::filesystem::path& file);
// Windows: ShellExecuteW "open"; elsewhere xdg-open. Never through a shell.
void open_address(std::string_view address);
// Windows: explorer with the folder; elsewhere xdg-open.
void open_folder_native(const std::filesystem::path& folder);

}  // namespace orv::platform
