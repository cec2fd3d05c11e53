#pragma once
// Deleting files once this process has ended (the launcher removing itself): a separate,
// detached process waits a few seconds and then deletes them, errors silenced.
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace orv::platform {

// The command line handed to the Windows command interpreter after its own name: a pause
// of about `pause_seconds` (pings of the local address), then one `del` per file. Each
// path sits in double quotes, which keep spaces, &, ^, ( and ) literal; a % is written
// as "^%" (out of the quotes and escaped), so the interpreter never expands it, and
// delayed expansion is switched off so a ! stays literal too.
std::string delayed_delete_command_line(const std::vector<std::string>& files, int pause_seconds);

// Starts the deletion. Windows: `cmd` without a window (CREATE_NO_WINDOW) with the line
// above; elsewhere a detached `sh` running a fixed script that gets the pause and the
// paths as its arguments, never inside the script's text.
MaybeError start_delayed_delete(const std::vector<std::filesystem::path>& files, int pause_seconds = 3);

}  // namespace orv::platform
