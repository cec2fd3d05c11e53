#pragma once
// The running program itself.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace orv::platform {

std::optional<std::filesystem::path> current_exe_path();
std::uint32_t current_pid();
// Whether another file may take the running executable's name by a rename while it runs. On
// Windows the running file can only be moved aside first.
bool running_exe_can_be_replaced();

}  // namespace orv::platform

#include <string>
#include <vector>

namespace orv::platform {

// The command line as UTF-8 texts, the executable's path first (Windows reads the
// wide command line; elsewhere argv is already UTF-8).
std::vector<std::string> command_line_args(int argc, char** argv);

// A folder as a command-line argument names it. On Windows a `"` that ends the argument is the
// backslash that ended the folder's name: `"D:\Games\Orvandel\"` typed in cmd arrives as
// D:\Games\Orvandel" (a backslash before a quote makes it a quote of the text), and no Windows
// name holds a `"`. Elsewhere the argument is the name as it is.
std::string folder_argument(std::string argument);

}  // namespace orv::platform
