#include "core/config.h"

#include <system_error>

#include <toml++/toml.h>

#include "base/utf8.h"
#include "build_config.h"
#include "core/install_state.h"
#include "core/paths.h"
#include "core/toml_edit.h"
#include "platform/env.h"
#include "platform/owned_tree.h"

namespace orv {

namespace {

fs::path settings_path(const fs::path& launcher_dir) { return launcher_dir / SETTINGS_FILE_NAME; }

// The texts of saving the settings name the settings file themselves, so a failure to
// read or write it (or its temporary) adds the system's words alone.
std::string not_saved(const fs::path& path, const std::string& why) {
  return "could not save the new location in " + path_text(path) + ": " + why;
}

}  // namespace

std::string default_server_url() { return ORVANDEL_DEFAULT_SERVER_URL; }
std::string default_manifest_url() { return ORVANDEL_DEFAULT_MANIFEST_URL; }

std::optional<fs::path> launcher_data_dir() {
  auto local = platform::get_env("LOCALAPPDATA");
  if (!local) return std::nullopt;
  return u8path(*local) / "Orvandel";
}

fs::path default_install_dir(const fs::path& local_app_data) { return local_app_data / "Programs" / "Orvandel"; }

fs::path debug_settings_path(const fs::path& install_dir) { return install_dir / "natives" / "debug-nightreign.toml"; }

fs::path connection_log_path(const fs::path& install_dir) {
  return install_dir / "mod" / "nr-redirect" / "nr_redirect.log";
}

Result<std::string, FileError> read_settings_text(const fs::path& launcher_dir) {
  Result<platform::OwnedTree, FileError> folder = platform::OwnedTree::open(launcher_dir);
  if (!folder) return folder.error();
  return folder->read_file(SETTINGS_FILE_NAME, SETTINGS_FILE_BOUND);
}

LauncherSettings read_settings(const fs::path& launcher_dir) {
  Result<std::string, FileError> text = read_settings_text(launcher_dir);
  if (!text) return {};
  toml::table table;
  try {
    table = toml::parse(*text);
  } catch (const toml::parse_error&) {
    return {};
  }
  LauncherSettings s;
  // A key of the wrong type spoils the whole file, like a syntax error.
  auto take_string = [&](const char* key, std::optional<std::string>& out) {
    const toml::node* n = table.get(key);
    if (!n) return true;
    const auto* v = n->as_string();
    if (!v) return false;
    out = v->get();
    return true;
  };
  if (!take_string("install_dir", s.install_dir) || !take_string("manifest_url", s.manifest_url) ||
      !take_string("server_url", s.server_url))
    return {};
  if (const toml::node* n = table.get("close_on_launch")) {
    const auto* v = n->as_boolean();
    if (!v) return {};
    s.close_on_launch = v->get();
  }
  return s;
}

LauncherConfig resolve_config(const fs::path& launcher_dir, const LauncherSettings& settings) {
  LauncherConfig c;
  c.launcher_dir = launcher_dir;
  const auto local = platform::get_env("LOCALAPPDATA");
  std::error_code ec;
  if (settings.install_dir) {
    fs::path p = u8path(*settings.install_dir);
    c.install_dir = p.is_absolute() ? p : launcher_dir / p;
  } else if (!local) {
    c.install_dir = launcher_dir;
  } else if (fs::exists(state_path(launcher_dir), ec)) {
    c.install_dir = launcher_dir;  // an install made beside the launcher
  } else {
    c.install_dir = default_install_dir(u8path(*local));
  }
  c.manifest_url = settings.manifest_url.value_or(default_manifest_url());
  c.server_url = settings.server_url.value_or(default_server_url());
  c.close_on_launch = settings.close_on_launch.value_or(true);
  return c;
}

MaybeError save_install_location(const fs::path& launcher_dir, const fs::path& new_install_dir) {
  const fs::path path = settings_path(launcher_dir);
  Result<std::string, FileError> read = read_settings_text(launcher_dir);
  // Only a missing file starts empty: a file that is there but cannot be read holds the
  // player's settings, and writing ours over it would lose them.
  if (!read && read.error().code != std::errc::no_such_file_or_directory)
    return not_saved(path, read.error().text_after_naming(path));
  const std::string text = read ? std::move(*read) : std::string();
  if (MaybeError bad = toml_syntax_error(text)) return path_text(path) + " is not valid TOML: " + *bad;

  const bool same_folder = path_within(new_install_dir, launcher_dir) && path_within(launcher_dir, new_install_dir);
  Result<std::string> edited = same_folder ? toml_remove_top_level(text, "install_dir")
                                           : toml_set_top_level(text, "install_dir", path_text(new_install_dir));
  if (!edited) return not_saved(path, edited.error());
  // Written in the launcher's folder, never through a link left under the temporary name.
  Result<platform::OwnedTree, FileError> folder = platform::OwnedTree::open(launcher_dir);
  if (!folder) return not_saved(path, folder.error().reason);
  if (MaybeFileError e = folder->write_file(SETTINGS_FILE_NAME, *edited)) return not_saved(path, e->reason);
  return std::nullopt;
}

}  // namespace orv
