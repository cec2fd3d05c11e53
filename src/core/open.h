#pragma once
// Handing a file to Notepad, an address to the browser and a folder to Explorer.
// None waits for the program it starts.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orv {

namespace fs = std::filesystem;

// "Opened {file name} in Notepad", or the error: `missing_text` unchanged when nothing
// exists at the path, else "could not start Notepad: {system error}".
Result<std::string> open_in_notepad(const fs::path& file, const std::string& missing_text);

// Opens web addresses (http:// and https://) and Steam's main window
// ("steam://open/main"); any other address is ignored, so a server-given link can
// never start a program or open a file.
void open_url(std::string_view address);
bool is_openable_address(std::string_view address);

void open_folder(const fs::path& folder);

}  // namespace orv
