// Modes of reports: the logs archive and its upload, bug reports saved or sent, and the
// hidden after-game run.
#include "app/modes.h"
#include "base/files.h"
#include "base/utf8.h"
#include "core/debug_form.h"
#include "core/install_state.h"
#include "core/player_file.h"
#include "reports/after_game.h"
#include "reports/bug_report.h"
#include "reports/logs_archive.h"
#include "reports/report_send.h"

namespace orv {

namespace {

ReportOptions report_options_from(const Args& args) {
  ReportOptions o;
  o.note = flag_value(args, "--note").value_or("");
  const std::string with = flag_value(args, "--with").value_or("");
  o.include_crash = list_has(with, "crash");
  o.include_minidump = list_has(with, "minidump");
  o.include_windows_dump = list_has(with, "windows");
  o.include_save = list_has(with, "save");
  return o;
}

}  // namespace

int run_logs_zip_mode(const Args& args, const LauncherConfig& config, const std::optional<SettledMove>&) {
  const InstallState state = load_install_state(config.install_dir);
  auto archive = build_logs_zip(config.install_dir, state);
  if (!archive) {
    print_out(archive.error());
    return 1;
  }
  // A write error is told in the system's words alone.
  if (MaybeFileError e = write_player_file(u8path(*flag_value(args, "--logs-zip")), archive->bytes)) {
    print_out(e->reason);
    return 1;
  }
  print_out(std::to_string(archive->bytes.size()) + " bytes: " + debug(archive->names));
  return 0;
}

int run_send_logs_mode(const Args&, const LauncherConfig& config, const std::optional<SettledMove>&) {
  const InstallState state = load_install_state(config.install_dir);
  auto sent = send_logs(config.install_dir, config.manifest_url, state);
  if (!sent) {
    print_out(sent.error());
    return 1;
  }
  print_out("sent " + std::to_string(*sent) + " bytes");
  return 0;
}

int run_report_mode(const Args& args, const LauncherConfig& config, const std::optional<SettledMove>&) {
  const InstallState state = load_install_state(config.install_dir);
  const ReportContents contents = gather_report(config.install_dir, state);
  const ReportOptions options = report_options_from(args);
  if (auto path = flag_value(args, "--report-zip")) {
    if (auto e = save_report_zip(u8path(*path), config.install_dir, contents, options, state)) {
      print_out(*e);
      return 1;
    }
    print_out(*path);
    return 0;
  }
  auto sent = send_bug_report(config.install_dir, config.manifest_url, contents, options, state);
  if (!sent) {
    print_out(sent.error());
    return 1;
  }
  print_out(debug_sent(*sent));
  return 0;
}

int run_after_game_mode(const Args&, const LauncherConfig& config, const std::optional<SettledMove>&) {
  run_after_game(config);
  return 0;
}

}  // namespace orv
