// Modes of installation and maintenance: --update, --install-me3, --check-drive,
// --move-install and --uninstall.
#include "app/modes.h"
#include "base/utf8.h"
#include "install/drive.h"
#include "install/me3.h"
#include "install/relocate.h"
#include "install/uninstall.h"
#include "install/update_command.h"
#include "platform/self.h"

namespace orv {

int run_update_mode(const Args& args, const LauncherConfig& config, const std::optional<SettledMove>&) {
  return run_update_command(config, args_have_verify(args));
}

int run_install_me3_mode(const Args& args, const LauncherConfig&, const std::optional<SettledMove>&) {
  const std::string url = flag_value(args, "--install-me3").value_or(me3_pinned_url());
  const Result<fs::path> r = install_me3(url, new_job_progress());
  print_out(r ? path_text(r.value()) : r.error());
  return r ? 0 : 1;
}

int run_check_drive_mode(const Args& args, const LauncherConfig& config, const std::optional<SettledMove>&) {
  const std::optional<std::string> value = flag_value(args, "--check-drive");
  const fs::path path = value ? u8path(platform::folder_argument(*value)) : config.install_dir;
  const std::optional<DriveWarning> warning = check_install_drive(path);
  print_out(drive_check_line(path, warning));
  return warning ? 1 : 0;
}

int run_move_install_mode(const Args& args, const LauncherConfig& config,
                          const std::optional<SettledMove>& settled_move) {
  const InstallState state = load_install_state(config.install_dir);
  const fs::path chosen = u8path(platform::folder_argument(flag_value(args, "--move-install").value_or("")));
  const fs::path target = relocation_target(chosen, config.launcher_dir);
  // The same move again after it was stopped past its commit point: this start finished it.
  if (settled_move) {
    if (const std::optional<RelocateOutcome> done = outcome_of_finished_move(*settled_move, target)) {
      print_out(done->message);
      return 0;
    }
  }
  const Result<RelocateOutcome> r =
      relocate_install(config, state, target, has_flag(args, "--fresh"), has_flag(args, "--copy"), new_job_progress());
  print_out(r ? r->message : r.error());
  return r ? 0 : 1;
}

int run_uninstall_mode(const Args& args, const LauncherConfig& config, const std::optional<SettledMove>&) {
  const InstallState state = load_install_state(config.install_dir);
  const Result<UninstallOutcome> r = uninstall(config, state, has_flag(args, "--purge-backups"),
                                               has_flag(args, "--remove-launcher"), new_job_progress());
  print_out(r ? r->message : r.error());
  return r ? 0 : 1;
}

}  // namespace orv
