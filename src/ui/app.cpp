#include "ui/app.h"

#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "core/demo.h"
#include "core/embedded.h"
#include "core/own_names.h"
#include "core/paths.h"
#include "game/profile.h"
#include "game/save_folders.h"
#include "game/save_format.h"
#include "install/self_update.h"
#include "platform/folder_picker.h"
#include "platform/fs_ops.h"
#include "platform/owned_tree.h"
#include "platform/self.h"
#include "ui/models/own_folder.h"
#include "ui/options.h"
#include "ui/theme/theme.h"

namespace orv::ui {

namespace {

Texture load_picture(const char* name) {
  Texture t;
  t.id = load_art_texture(name, embedded::asset(name), &t.size);
  return t;
}

}  // namespace

namespace {

// --demo-news: the sample's news as real releases may bring them. "scripts": the newest item
// in Greek, Cyrillic and scripts the window's faces lack; "long": a title wider than its card
// and forty lines of patch notes. Anything else leaves the news as they are.
std::vector<NewsItem> sample_news(const std::string& word, std::vector<NewsItem> news) {
  NewsItem item;
  item.date = "Oct 24";
  if (word == "scripts") {
    item.title = "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u0440\u0443\u0441\u0441\u043a\u0438\u0439";
    item.body =
        "- \u039d\u03ad\u03b5\u03c2 \u03c3\u03c0\u03cc\u03c1\u03bf\u03b9 \u03b3\u03b9\u03b1 \u03ba\u03ac\u03b8\u03b5 "
        "Nightlord.\n"
        "- \u041d\u043e\u0432\u044b\u0435 \u043a\u0430\u0440\u0442\u044b \u0438 "
        "\u0438\u0441\u043f\u0440\u0430\u0432\u043b\u0435\u043d\u0438\u044f.\n"
        "- \u0540\u0561\u0575\u0565\u0580\u0565\u0576 \u00b7 \u4e2d\u6587 \u00b7 \ud55c\uad6d\uc5b4 \u00b7 "
        "\u0e44\u0e17\u0e22";
  } else if (word == "long") {
    item.title = "Orvandel 0.0.52 \u2014 the Shifting Earth update, with new maps, bosses and fixes";
    for (int n = 1; n <= 40; ++n)
      item.body += fmt::format("- Patch note {} of 40: a change that real releases list one by one.\n", n);
  } else {
    return news;
  }
  news.insert(news.begin(), std::move(item));
  return news;
}

}  // namespace

LauncherApp::LauncherApp(GuiContext& ctx, LauncherConfig cfg, std::optional<DemoData> demo_data,
                         std::optional<std::string> screenshot_path, std::vector<std::string> arguments)
    : config(std::move(cfg)),
      screenshots{std::move(screenshot_path)},
      args(std::move(arguments)),
      pick_folder(platform::pick_folder) {
  repaint_ = ctx.repaint_handle();
  // 1, 2: the look and the pictures. "--no-system-fonts" shows the window as on a system
  // without any of its font files.
  if (has_arg(args, "--no-system-fonts"))
    apply_theme([](platform::FontRole) { return std::vector<std::filesystem::path>{}; }, nullptr);
  else apply_theme();
  pictures.hero_art = load_picture("kiln-orvandel");
  pictures.title_logo = load_picture("title-logo");
  // What an earlier self-update left beside the launcher.
  if (const auto exe = platform::current_exe_path()) {
    if (!cleanup_old_launchers(*exe)) start_cleanup_old_exe_thread(*exe);
  }
  // 5 to 7: the install's state, the progress record, the start page.
  state = load_install_state(config.install_dir);
  background.progress = new_job_progress();
  pages.tab = start_tab(args);
  // Mod Engine 3 as it is now.
  me3 = detect_me3();
  demo = demo_data.has_value();

  if (!demo) {
    // 11.1: an install that shares the launcher's folder with other files is offered a
    // folder of its own, once.
    dialogs.own_folder_offer =
        own_folder_offer_for(state, config.install_dir, config.launcher_dir, platform::current_exe_path());
    (void)platform::OwnedTree::open_or_create(config.install_dir);  // an error is ignored
    refresh_drive_kind();
    load_seed_pool();
  }
  // A sample drive warning, in both modes.
  if (has_arg(args, "--show-drive-warning")) {
    const std::string word = arg_value(args, "--show-drive-warning").value_or("");
    DriveWarning w;
    w.cloud_name = "OneDrive";
    if (word == "onedrive") {
      w.kind = DriveKind::Cloud;
      w.location = "C:\\Users\\player\\OneDrive";
    } else if (word == "network") {
      w.kind = DriveKind::Network;
      w.location = "\\\\nas\\games";
    } else {
      w.kind = word == "usb" ? DriveKind::Usb : DriveKind::Removable;
      w.location = "E:";
    }
    drive_warning = w;
  }
  if (demo_data) take_demo_data(std::move(*demo_data));
  // The server-status poll for the whole run, the first update check, then the crash-report
  // upload (never in demo mode).
  if (!demo) {
    start_status_poll(config.server_url, background.server_status, ctx.repaint_handle());
    start_job(job::CheckForUpdates{});
    start_crash_upload(ctx);
  }
  apply_preview_options();
}

LauncherApp::~LauncherApp() = default;

void LauncherApp::take_demo_data(DemoData d) {
  manifest = std::move(d.manifest);
  state = std::move(d.state);
  if (d.progress && d.progress->label) {
    background.progress->start_phase(*d.progress->label, d.progress->detail, d.progress->total);
    background.progress->add_done(d.progress->done);
  }
  status = std::move(d.status);
  check.running = d.checking;
  if (d.lockers) dialogs.lockers_prompt = LockersPrompt{std::move(*d.lockers), {}, false};
  check.pending = d.pending;
  const auto now = std::chrono::steady_clock::now();
  if (now.time_since_epoch() >= std::chrono::seconds(180)) check.last = now - std::chrono::seconds(180);

  // Four sample seeds (Nightlord, pattern); --demo-seeds switches off those its word does not name.
  const std::vector<SeedEntry> sample{
      {std::nullopt, 240, 6}, {std::nullopt, 1153, 9}, {std::nullopt, 216, 5}, {std::nullopt, 280, 7}};
  seed_pool = sample;
  if (auto word = arg_value(args, "--demo-news")) manifest->news = sample_news(*word, std::move(manifest->news));
  if (auto word = arg_value(args, "--demo-seeds")) {
    const std::string lower = ascii_lower(*word);
    if (lower == "old") seed_pool.reset();
    else state.seeds_off = nightlords_matching(sample, lower);
  }
}

void LauncherApp::load_seed_pool() {
  if (demo) return;
  seed_pool = read_seed_pool(config.install_dir);
  Result<bool> written = write_seed_switches(config, state.seeds_off);
  if (!written) status = StatusNote{written.error(), note_colour::caveat};
}

namespace {

// The sample launcher-update dialog of --show-launcher-prompt.
OtherLaunchersPrompt sample_launcher_prompt(const std::string& word) {
  const fs::path exe = platform::current_exe_path().value_or(fs::path("orvandel.exe"));
  OtherLaunchersPrompt p;
  if (word == "open") {
    fs::path old = exe;
    old.replace_extension(own::OLD_LAUNCHER_COPY_EXTENSION);
    p.others.push_back(ProcessInfo{"orvandel.exe", old, 14820});
    return p;
  }
  fs::path download = exe;
  download.replace_extension(own::LAUNCHER_DOWNLOAD_EXTENSION);
  const LauncherReplaceFailure failure{download, platform::access_denied_error(), std::nullopt};
  std::vector<std::string> holders;
  if (word != "busy" && word != "folder") holders.push_back(describe_process(Locker{"Orvandel", 14820}));
  p.failure = launcher_replace_error(exe, failure, holders, word != "folder");
  return p;
}

SteamPrompt sample_steam_prompt(const std::string& word) {
  SteamPrompt p;
  p.last_probe = std::numeric_limits<double>::infinity();  // never re-checked
  if (word == "starting") p.state = SteamState::of(SteamStateKind::Starting);
  else if (word == "login") p.state = SteamState::of(SteamStateKind::NotLoggedIn);
  else {
    p.state = SteamState::of(SteamStateKind::NotRunning);
    p.starting_steam = word == "started";
    p.me3_unreachable = word == "refused";
  }
  return p;
}

Me3Prompt sample_me3_prompt(const std::string& word) {
  Me3Prompt p;
  if (word == "update") p.version = "0.10.1";
  else if (word == "failed") p.failure = "checksum mismatch, download corrupted";
  else if (word == "old") p.version = "0.9.0";
  return p;
}

// The save-problem dialog of --show-save-problem, for the current account's vanilla save.
SaveMigration sample_save_problem() {
  const fs::path folder = saves_dir_for_current_account().value_or(fs::path());
  SaveProblem p;
  p.path = folder / "NR0000.sl2";
  Result<SaveInfo> check = check_save_file(p.path);
  p.why = check ? std::string("it is damaged") : check.error();
  fs::path bak = p.path;
  bak += own::BACKUP_SUFFIX;
  p.bak_ok = check_save_file(bak).ok();
  SaveMigration m;
  m.problem = std::move(p);
  return m;
}

}  // namespace

// The preview options open their dialogs with samples or with what the real calls find; each
// is looked for over the whole command line, in this order.
void LauncherApp::apply_preview_options() {
  if (auto folder = arg_value(args, "--offer-move")) preview_relocate(u8path(*folder));
  if (has_arg(args, "--show-me3-prompt"))
    dialogs.me3_prompt = sample_me3_prompt(arg_value(args, "--show-me3-prompt").value_or(""));
  if (has_arg(args, "--show-launcher-prompt"))
    dialogs.launcher_prompt = sample_launcher_prompt(arg_value(args, "--show-launcher-prompt").value_or(""));
  if (has_arg(args, "--show-steam-prompt"))
    dialogs.steam_prompt = sample_steam_prompt(arg_value(args, "--show-steam-prompt").value_or(""));
  if (has_arg(args, "--offer-save-picker")) list_save_candidates();
  if (has_arg(args, "--show-save-problem")) dialogs.save_problem = sample_save_problem();
  if (has_arg(args, "--show-start-over")) prepare_start_over();
  if (has_arg(args, "--show-send-logs")) preview_bug_report(arg_value(args, "--show-send-logs").value_or(""));
  if (has_arg(args, "--offer-uninstall")) prepare_uninstall();
}

std::optional<std::filesystem::path> LauncherApp::me3_profile_path() const {
  std::string name;
  if (manifest && !manifest->profile.empty()) name = manifest->profile;
  else if (state.profile) name = *state.profile;
  if (name.empty()) return std::nullopt;
  return join_inside(config.install_dir, name);
}

std::string LauncherApp::mod_save_name() const {
  std::optional<std::string> savefile;
  if (const auto profile = me3_profile_path()) savefile = read_profile_savefile(config.install_dir, *profile);
  return profile_save_name(savefile.value_or(DEFAULT_MOD_SAVE));
}

void LauncherApp::prepare_start_over() {
  Result<StartOverPrompt> prompt = orv::prepare_start_over(game_running());
  if (prompt) dialogs.start_over_prompt = std::move(prompt.value());
  else status = StatusNote{prompt.error(), note_colour::error};
}

void LauncherApp::write_state() {
  if (demo) return;
  (void)save_install_state(state, config.install_dir);  // the next write catches up
}

void LauncherApp::list_save_candidates() {
  Result<SavePicker> picker = orv::list_save_candidates(mod_save_name(), state.save_override, state.skip_save_checks);
  if (picker) dialogs.save_picker = std::move(picker.value());
  else status = StatusNote{picker.error(), note_colour::caveat};
}

}  // namespace orv::ui
