/*
 * Maps a tool name to the file it opens under the install folder and hands that path, together
 * with the message for a missing file, to open_in_notepad.
 */
#include "core/tools.h"

#include "core/config.h"
#include "core/open.h"

namespace orv {

Result<std::string> open_tool(std::string_view tool, const std::filesystem::path& install_dir) {
  if (tool == "settings")
    return open_in_notepad(debug_settings_path(install_dir),
                           "debug-nightreign.toml is missing: run Verify files to restore it.");
  if (tool == "log")
    return open_in_notepad(connection_log_path(install_dir),
                           "No connection log yet: it is written the first time you start the game with the mod.");
  return err("unknown tool " + std::string(tool));
}

}  // namespace orv
