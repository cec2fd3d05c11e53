#include "game/profile.h"

#include <toml++/toml.h>

#include "base/files.h"
#include "base/unicode.h"
#include "core/toml_edit.h"
#include "game/save_format.h"
#include "platform/file_write.h"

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
  const fs::path out = custom_save_profile_path(profile);
  if (auto failed = platform::write_file_atomic(out, *edited)) return err(failed->text());
  return out;
}

}  // namespace orv
