#pragma once
// The window's application object: owns everything the window shows and every hand-off
// point to the background threads, grouped by what they belong to. All methods run on the
// main thread; background threads only ever see the slots of `background`.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/install_state.h"
#include "core/job_progress.h"
#include "core/manifest.h"
#include "core/shared.h"
#include "core/status_note.h"
#include "game/seeds.h"
#include "game/watch.h"
#include "install/drive.h"
#include "install/job.h"
#include "install/me3.h"
#include "reports/status.h"
#include "ui/dialog_state.h"
#include "ui/render/texture.h"
#include "ui/render/window.h"
#include "ui/tab.h"

namespace orv {
struct DemoData;
}

namespace orv::ui {

struct UiRequest;

// The two pictures of the window.
struct Pictures {
  Texture hero_art;    // "kiln-orvandel"
  Texture title_logo;  // "title-logo"
};

// The hand-off points to the background threads; each slot locks itself, so the window and
// its thread only ever set, copy or take whole values.
struct BackgroundSlots {
  ServerStatusSlot server_status;  // filled by the status poll thread
  JobProgressRef progress;
  JobRunner jobs;  // the running job worker, at most one
  // A count of crash reports sent, or a failure text; filled by each upload pass.
  Shared<std::optional<Result<std::uint32_t>>> crash_upload_result;
  BugReportSlot bug_report_result;  // filled by the bug-report thread
};

// The update check: whether one runs, what the last one found and when.
struct UpdateCheck {
  bool running = false;
  bool announce = false;  // the player asked for it: its outcome becomes the note
  std::optional<std::string> error;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> pending;  // files needing work, bytes
  std::optional<std::chrono::steady_clock::time_point> last;
  bool launcher_update_failed = false;  // a newer launcher is no longer updated at once
};

// The launch in progress: the game watch's record and whether the window closes once the
// game has started.
struct LaunchSession {
  std::optional<GameSession> session;
  bool close_after_launch = false;
  std::optional<GameSession> run;  // the game the launch started, watched until it ends
};

// What the pages and the action area keep between frames.
struct PageState {
  Tab tab = Tab::Home;
  std::set<std::uint64_t> open_news;  // the NEWS cards opened
  std::optional<double> copied_at;    // window clock of the last "Copy" click
};

// Screenshot mode: the file or folder named on the command line and the frames counted.
struct ScreenshotRun {
  std::optional<std::string> target;
  std::uint32_t frames = 0;
  std::uint32_t taken = 0;
  std::optional<std::uint32_t> request;
};

class LauncherApp final : public WindowApp {
 public:
  // ---- owned fields, in declaration order (released in this order)
  Pictures pictures;
  LauncherConfig config;
  InstallState state;
  std::optional<Manifest> manifest;
  UpdateCheck check;
  BackgroundSlots background;
  std::optional<StatusNote> status;
  PageState pages;
  ScreenshotRun screenshots;
  Dialogs dialogs;
  std::optional<Me3Info> me3;  // Mod Engine 3 as found at start
  LaunchSession game;
  std::optional<DriveWarning> drive_warning;
  std::optional<std::vector<SeedEntry>> seed_pool;  // the installed release's seed table

  // ---- plain values
  bool demo = false;

  // The process's command line (preview options are read from it).
  std::vector<std::string> args;
  // The system's folder picker (title, first folder → the picked folder). A test, with no
  // player to answer it, puts its own answer here.
  std::function<std::optional<std::filesystem::path>(const std::string&, const std::optional<std::filesystem::path>&)>
      pick_folder;

  // Builds the object: theme, pictures, install state, progress, start page (and, outside
  // demo mode, the background work). Never fails.
  LauncherApp(GuiContext& ctx, LauncherConfig config, std::optional<DemoData> demo_data,
              std::optional<std::string> screenshot_path, std::vector<std::string> args);
  ~LauncherApp() override;

  // The frame (frame.cpp).
  void update(GuiContext& ctx) override;
  // Before each frame: the atlas built again for new characters; the "--pointer" preview
  // option's place for the pointer.
  void before_frame() override;

  // A job runs (in demo mode: the progress record has a label).
  bool is_busy() const;
  // The Mod Engine 3 profile in the install folder: the manifest's `profile`, else the
  // state's; none without a name or when the name would leave the folder.
  std::optional<std::filesystem::path> me3_profile_path() const;
  // The mod save's file name: the profile's savefile (NR0000.orv without one), made safe.
  std::string mod_save_name() const;
  // Opens the save picker with the account's candidates (an amber note without an account).
  void list_save_candidates();
  // Opens the start-over dialog with the accounts' vanilla saves, or says in red why not.
  void prepare_start_over();
  // Writes the install state into the install folder, best effort; never the demo sample.
  void write_state();
  // Starts a job on the worker thread with copies of the configuration, state and
  // manifest; dropped while a worker is held or in demo mode.
  void start_job(Job job);
  // The update's preflight: programs holding install files open the files-in-use dialog.
  void start_job_after_lock_check(bool verify);
  // The launcher update's preflight: other running copies open the launcher dialog.
  void start_job_after_instance_check();
  // The install-drive warning for the configured folder (not in demo mode).
  void refresh_drive_kind();
  // Opens the change-location dialog for a chosen folder (relocate_prompt).
  void preview_relocate(const std::filesystem::path& chosen);
  // The system's folder picker, opening in `first` (else the install folder); a picked
  // folder goes to preview_relocate. Cancelling, or no picker, does nothing.
  void choose_install_folder(const std::optional<std::filesystem::path>& first);
  // Opens the uninstall dialog with what an uninstall would remove (uninstall_prompt).
  void prepare_uninstall();
  // PLAY: the checks before a launch, then the launch through Mod Engine 3.
  void play(GuiContext& ctx);
  void launch_via_me3(std::vector<std::string> notes);

  // Reads the seed table of the install (none on any failure) and brings the seed switches
  // file up to date; a write error becomes an amber note. Nothing in demo mode.
  void load_seed_pool();

  // Uploads the pending crash reports on a thread of its own when the player agreed (never
  // in demo mode, nothing when none is pending); the pass's result lands in crash_upload_result.
  void start_crash_upload(GuiContext& ctx);
  // Gathers a bug report and opens its dialog, or says there is nothing to report yet.
  void prepare_bug_report();
  // The dialog's send (or save to the Desktop) on its thread; the outcome lands in
  // bug_report_result. Nothing in demo mode or without the dialog.
  void start_bug_report(bool send);
  // --show-send-logs: prepare_bug_report, then the sample that the word names ("sent",
  // "refused", "ticked") when the dialog opened.
  void preview_bug_report(const std::string& word);

  // What a click on a page or in the action area asked for; the frame calls it after drawing.
  void carry_out(const UiRequest& request, GuiContext& ctx);

  // 30 s, the toolkit's save interval; the launcher itself keeps nothing through it.
  static constexpr double auto_save_interval() { return 30.0; }

 private:
  void take_demo_data(DemoData demo_data);
  void apply_preview_options();
  UiRequest page_body(GuiContext& ctx);
  void show_dialogs(GuiContext& ctx);
  void take_crash_upload_result();
  void take_session_outcome(GuiContext& ctx);
  void take_finished_job(GuiContext& ctx);
  void apply_job_result(JobResult result, GuiContext& ctx);
  platform::RepaintHandle repaint_;
  void screenshot_step(GuiContext& ctx);
};

}  // namespace orv::ui
