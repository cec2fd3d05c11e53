#include <string>

#include "platform/known_folders.h"

namespace orv::platform {

// The XDG user folders' own reading of user-dirs.dirs, written out here: no library of the
// system's is linked for one line of it.
std::optional<std::filesystem::path> xdg_desktop_dir(std::string_view user_dirs, const std::filesystem::path& home) {
  std::optional<std::filesystem::path> found;
  std::size_t start = 0;
  while (start < user_dirs.size()) {
    std::size_t end = user_dirs.find('\n', start);
    if (end == std::string_view::npos) end = user_dirs.size();
    std::string_view line = user_dirs.substr(start, end - start);
    start = end + 1;
    auto skip_blanks = [&] {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skip_blanks();
    constexpr std::string_view key = "XDG_DESKTOP_DIR";
    if (!line.starts_with(key)) continue;
    line.remove_prefix(key.size());
    skip_blanks();
    if (!line.starts_with('=')) continue;
    line.remove_prefix(1);
    skip_blanks();
    if (!line.starts_with('"')) continue;
    line.remove_prefix(1);
    bool relative = false;
    if (line.starts_with("$HOME/") || line.starts_with("$HOME\"")) {
      relative = true;
      line.remove_prefix(5);
    } else if (!line.starts_with('/')) {
      continue;
    }
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    if (!closed) continue;
    if (relative) {
      while (!value.empty() && value.front() == '/') value.erase(0, 1);
      found = value.empty() ? home : home / value;
    } else {
      found = std::filesystem::path(value);
    }
  }
  return found;
}

}  // namespace orv::platform
