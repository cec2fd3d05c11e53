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
// of about `pause_seconds` (pings of the local address), then one `del` per file. The
// paths are not in the line: the n-th file is the variable ORVANDEL_DELETE_n, which the
// interpreter expands once, inside double quotes, so no space, &, ^, (, ), % or ! of a
// path is ever read as part of a command (delayed expansion is switched off as well).
std::string delayed_delete_command_line(std::size_t file_count, int pause_seconds);
// The variables that line reads: (ORVANDEL_DELETE_1, first path), ...
std::vector<std::pair<std::string, std::string>> delayed_delete_variables(const std::vector<std::string>& files);

// Starts the deletion. Windows: the system's `cmd` without a window (CREATE_NO_WINDOW)
// with the line above; elsewhere a detached `sh` running a fixed script that gets the
// pause and the paths as its arguments, never inside the script's text.
MaybeError start_delayed_delete(const std::vector<std::filesystem::path>& files, int pause_seconds = 3);

}  // namespace orv::platform
