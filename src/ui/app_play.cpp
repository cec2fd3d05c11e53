// PLAY from the window: the checks and the launch belong to the game code; the window
// gathers what they read and carries out what they answer.
#include "core/paths.h"
#include "game/launch.h"
#include "install/installer.h"
#include "install/me3.h"
#include "ui/app.h"

namespace orv::ui {

namespace {

Me3Lookup installed_me3() {
  Me3Lookup l;
  l.find = [] { return find_me3(); };
  l.managed_exe = [] { return managed_me3_exe(); };
  l.version = [](const fs::path& exe) { return me3_version(exe); };
  return l;
}

}  // namespace

void LauncherApp::play(GuiContext& ctx) {
  if (demo) return;
  refresh_drive_kind();
  PlayRequest request;
  request.demo = demo;
  request.profile = me3_profile_path();
  request.install_dir = config.install_dir;
  request.session_active = game.session.has_value();
  request.state = state;
  request.me3 = installed_me3();
  request.launcher_dir = config.launcher_dir;
  PlayDecision d = orv::play(request);
  if (d.me3_detected) {
    if (d.me3_exe) me3 = Me3Info{*d.me3_exe, d.me3_version};
    else me3.reset();
  }
  if (d.close_steam_dialog) dialogs.steam_prompt.state.reset();
  switch (d.step) {
    case PlayStep::Nothing: return;
    case PlayStep::Me3Dialog: dialogs.me3_prompt = Me3Prompt{d.me3_version, std::nullopt}; return;
    case PlayStep::Note: status = d.note; return;
    case PlayStep::SteamDialog:
      dialogs.steam_prompt.state = d.steam;
      dialogs.steam_prompt.last_probe = ctx.time();
      return;
    case PlayStep::SaveProblemDialog: dialogs.save_problem = std::move(d.migration); return;
    case PlayStep::Launch: launch_via_me3(std::move(d.notes)); return;
  }
}

void LauncherApp::launch_via_me3(std::vector<std::string> notes) {
  LaunchRequest request;
  request.install_dir = config.install_dir;
  request.profile = me3_profile_path();
  request.state = state;
  request.default_close_on_launch = config.close_on_launch;
  // The installed components' aliases are linked again; a failure here is not worth a note.
  request.relink_aliases = [dir = config.install_dir, m = manifest, installed = state.components] {
    if (!m) return;
    for (const Component& c : m->components)
      if (installed.count(c.id)) apply_aliases(dir, c.aliases);
  };
  request.repaint = repaint_;
  request.watch = default_watch_options();
  request.me3 = installed_me3();
  request.launcher_dir = config.launcher_dir;
  LaunchResult r = orv::launch_via_me3(request, std::move(notes));
  if (r.note) status = std::move(r.note);
  if (r.session) {
    game.session = std::move(r.session);
    game.close_after_launch = r.close_after_launch;
    game.run.reset();  // an earlier game's end is no news beside this launch
  }
}

}  // namespace orv::ui
