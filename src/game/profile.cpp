#include "game/profile.h"

#include <toml++/toml.h>

#include "base/files.h"
#include "base/unicode.h"
#include "core/toml_edit.h"
#include "game/save_format.h"
#include "platform/owned_tree.h"

namespace orv {

std::optional<std::string> read_profile_savefile(const fs::path& profile) {
  auto text = read_file_text(profile);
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

Result<fs::path> write_profile_savefile(const fs::path& profile, const std::string& save_name) {
  auto text = read_file_text(profile);
  if (!text) return err(path_text_lossy(profile) + ": " + text.error());
  auto edited = toml_set_top_level(*text, "savefile", TomlScalar(save_name));
  if (!edited) return err(path_text_lossy(profile) + ": " + edited.error());
  // Beside the profile, in the folder it was read from.
  auto folder = platform::OwnedTree::open(profile.parent_path().empty() ? fs::path(".") : profile.parent_path());
  if (!folder) return err(folder.error().text());
  if (auto failed = folder->write_file(CUSTOM_SAVE_PROFILE, *edited)) return err(failed->text());
  return custom_save_profile_path(profile);
}

}  // namespace orv
