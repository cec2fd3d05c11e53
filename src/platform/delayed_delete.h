#pragma once
// Deleting files once this process has ended (the launcher removing itself): a separate,
// detached process waits a few seconds and then deletes them, errors silenced.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace orv::platform {

// The command line handed to the Windows command interpreter after its own name: a pause
// of about `pause_seconds` (pings of the local address by the system's own ping, whose
// path is the variable ORVANDEL_PING), then one `del` per file. No path is in the line:
// the interpreter runs in the files' folder, and the n-th file's name is the variable
// ORVANDEL_DELETE_n, which it expands inside double quotes, so no space, &, ^, (, ), % or
// ! of a path is ever read as part of a command (delayed expansion and AutoRun commands
// are switched off as well). A name is never expanded a second time either, as Wine's
// interpreter does with a % in a value: no folder is in a value, and a file whose own
// name holds a % is renamed first.
std::string delayed_delete_command_line(std::size_t file_count, int pause_seconds);
// The variables that line reads: (ORVANDEL_PING, ping), (ORVANDEL_DELETE_1, first name), ...
std::vector<std::pair<std::string, std::string>> delayed_delete_variables(const std::string& ping,
                                                                          const std::vector<std::string>& names);

// Starts the deletion of files that share one folder. Windows: the system's `cmd`
// without a window (CREATE_NO_WINDOW) in that folder with the line above; elsewhere a
// detached `sh` running a fixed script that gets the pause and the paths as its
// arguments, never inside the script's text.
MaybeError start_delayed_delete(const std::vector<std::filesystem::path>& files, int pause_seconds = 3);

}  // namespace orv::platform
