#include "game/save_diagnostics.h"

#include "base/unicode.h"
#include "base/utf8.h"
#include "build_config.h"
#include "core/cli.h"
#include "core/debug_form.h"
#include "core/install_lock.h"
#include "core/install_state.h"
#include "core/paths.h"
#include "game/launch.h"
#include "game/migration.h"
#include "game/profile.h"
#include "game/save_folders.h"
#include "game/saves.h"

namespace orv {

std::string check_saves_report(const std::vector<std::string>& args, const LauncherConfig& config,
                               const Me3Lookup& lookup) {
  const InstallState state = load_install_state(config.install_dir);
  std::optional<fs::path> profile;
  if (state.profile) profile = join_inside(config.install_dir, *state.profile);
  std::optional<std::string> profile_save;
  if (profile) profile_save = read_profile_savefile(config.install_dir, *profile);
  const std::string launch_save = profile_save_name(profile_save.value_or(DEFAULT_MOD_SAVE));

  std::string out;
  if (args_have_prepare_saves(args)) {
    // The saves are prepared as PLAY prepares them, with the install's lock held.
    if (Result<SavesLock> held = lock_named_install(config); !held) {
      out += "error: " + held.error() + "\n\n";
    } else {
      SaveMigration m = migrate_saves(profile_save.value_or(DEFAULT_MOD_SAVE), state.save_override);
      out += "notes: " + debug(m.notes) +
             "\nproblem: " + (m.problem ? "Some(" + save_problem_debug(*m.problem) + ")" : std::string("None")) +
             "\n\n";
    }
  }
  const std::optional<fs::path> me3 = lookup.find ? lookup.find() : std::nullopt;
  const std::optional<std::string> version = me3 && lookup.version ? lookup.version(*me3) : std::nullopt;
  out += "launcher " ORVANDEL_VERSION "\ninstall: " + path_text_lossy(config.install_dir) +
         "\nprofile: " + debug(profile) + "\nprofile save: " + debug(profile_save) + "\nlaunch save: " + launch_save +
         "\nsave override: " + debug(state.save_override) + "\nme3: " + debug(me3) + " version " + debug(version) +
         "\n";
  out += saves_report();
  return out;
}

}  // namespace orv
