#pragma once
// The window's application object: owns everything the window shows and every hand-off
// point to the background threads. All methods run on the main thread; background threads
// only ever see the Shared<> slots.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <imgui.h>

#include "core/config.h"
#include "core/install_state.h"
#include "core/manifest.h"
#include "core/shared.h"
#include "core/status_note.h"
#include "core/demo.h"
#include "core/locks.h"
#include "game/migration.h"
#include "game/seeds.h"
#include "game/start_over.h"
#include "game/steam.h"
#include "game/watch.h"
#include "install/drive.h"
#include "install/job.h"
#include "core/job_progress.h"
#include "install/me3.h"
#include "reports/status.h"
#include "platform/folder_picker.h"
#include "ui/dialog_state.h"
#include "ui/render/gui_context.h"
#include "ui/tab.h"
#include "ui/ui_request.h"
#include "ui/render/window.h"

namespace orv::ui {

struct Texture {
  ImTextureID id = nullptr;
  ImVec2 size{0, 0};  // pixels
};

class LauncherApp final : public WindowApp {
 public:
  // ---- owned fields, in declaration order (released in this order)
  Texture hero_art;    // "kiln-orvandel"
  Texture title_logo;  // "title-logo"
  LauncherConfig config;
  InstallState state;
  std::optional<Manifest> manifest;
  std::optional<std::string> check_error;
  ServerStatusSlot server_status;  // filled by the status poll thread
  JobProgressRef progress;
  JobRunner jobs;  // the running job worker, at most one
  std::optional<StatusNote> status;
  std::optional<double> copied_at;  // window clock of the last "Copy" click
  std::set<std::uint64_t> open_news;
  std::optional<std::string> screenshot;
  // A count of crash reports sent, or a failure text; filled by each upload pass.
  Shared<std::optional<Result<std::uint32_t>>> crash_upload_result;
  std::optional<RelocatePrompt> relocate_prompt;
  std::optional<UninstallPrompt> uninstall_prompt;
  std::optional<SavePicker> save_picker;
  std::optional<SaveMigration> save_problem;  // the migration whose problem it shows
  std::optional<Me3Prompt> me3_prompt;
  std::optional<StartOverPrompt> start_over_prompt;
  std::optional<BugReportDraft> bug_report;
  BugReportSlot bug_report_result;  // filled by the bug-report thread
  std::optional<LockersPrompt> lockers_prompt;
  std::optional<OtherLaunchersPrompt> launcher_prompt;
  std::optional<Me3Info> me3;  // Mod Engine 3 as found at start
  SteamPrompt steam_prompt;  // closed while its state is absent
  std::optional<GameSession> session;  // the running launch's watch record
  std::optional<DriveWarning> drive_warning;
  std::optional<std::vector<SeedEntry>> seed_pool;  // the installed release's seed table

  // ---- plain values
  std::optional<std::pair<std::uint64_t, std::uint64_t>> pending;  // files needing work, bytes
  std::optional<std::uint64_t> own_folder_offer;
  bool checking = false;
  bool announce_check = false;
  bool demo = false;
  bool launcher_update_failed = false;
  bool close_after_launch = false;
  Tab tab = Tab::Home;
  std::optional<std::chrono::steady_clock::time_point> last_check;
  std::uint32_t screenshot_frames = 0;
  std::uint32_t screenshots_taken = 0;
  std::optional<std::uint32_t> screenshot_request;

  // The process's command line (preview options are read from it).
  std::vector<std::string> args;
  // The system's folder picker (title, first folder → the picked folder). A test, with no
  // player to answer it, puts its own answer here.
  std::function<std::optional<std::filesystem::path>(const std::string&,
                                                     const std::optional<std::filesystem::path>&)>
      pick_folder = platform::pick_folder;

  // Builds the object: theme, pictures, install state, progress, start page (and, outside
  // demo mode, the background work). Never fails.
  LauncherApp(GuiContext& ctx, LauncherConfig config, std::optional<DemoData> demo_data,
              std::optional<std::string> screenshot_path, std::vector<std::string> args);
  ~LauncherApp() override;

  // The frame (frame.cpp).
  void update(GuiContext& ctx) override;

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
