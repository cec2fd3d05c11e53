#include "game/profile.h"

#include <toml++/toml.h>

#include "base/files.h"
#include "base/unicode.h"
#include "core/toml_edit.h"
#include "game/save_format.h"
#include "platform/owned_tree.h"

namespace orv {

namespace {

// The profile's path inside the install; none for one that does not lie inside it.
std::optional<fs::path> inside_install(const fs::path& install_dir, const fs::path& profile) {
  fs::path relative = profile.lexically_relative(install_dir);
  if (!platform::is_tree_relative(relative)) return std::nullopt;
  return relative;
}

Result<std::string> read_profile(const fs::path& install_dir, const fs::path& profile) {
  const std::optional<fs::path> relative = inside_install(install_dir, profile);
  if (!relative) return err(path_text_lossy(profile) + ": not inside the install folder");
  Result<platform::OwnedTree, FileError> install = platform::OwnedTree::open(install_dir);
  if (!install) return err(install.error().text());
  Result<std::string, FileError> text = install->read_file(*relative, PROFILE_BOUND);
  if (!text) return err(text.error().text());
  return std::move(text.value());
}

}  // namespace

std::optional<std::string> read_profile_savefile(const fs::path& install_dir, const fs::path& profile) {
  auto text = read_profile(install_dir, profile);
  if (!text) return std::nullopt;
  try {
    toml::table doc = toml::parse(*text);
    if (const auto* v = doc.get_as<std::string>("savefile")) return v->get();
  } catch (const toml::parse_error&) {
  }
  return std::nullopt;
}

fs::path custom_save_profile_path(const fs::path& profile) {
  fs::path out = profile;
  out.replace_filename(CUSTOM_SAVE_PROFILE);
  return out;
}

Result<fs::path> write_profile_savefile(const fs::path& install_dir, const fs::path& profile,
                                        const std::string& save_name) {
  auto text = read_profile(install_dir, profile);
  if (!text) return err(text.error());
  auto edited = toml_set_top_level(*text, "savefile", TomlScalar(save_name));
  if (!edited) return err(path_text_lossy(profile) + ": " + edited.error());
  // Beside the profile, walked to from the install folder as the profile was.
  auto install = platform::OwnedTree::open(install_dir);
  if (!install) return err(install.error().text());
  const fs::path custom = inside_install(install_dir, profile)->parent_path() / CUSTOM_SAVE_PROFILE;
  if (auto failed = install->write_file(custom, *edited)) return err(failed->text());
  return custom_save_profile_path(profile);
}

void remove_custom_save_profile(const fs::path& install_dir, const fs::path& profile) {
  const std::optional<fs::path> relative = inside_install(install_dir, profile);
  if (!relative) return;
  if (auto install = platform::OwnedTree::open(install_dir))
    (void)install->remove(relative->parent_path() / CUSTOM_SAVE_PROFILE);
}

}  // namespace orv
