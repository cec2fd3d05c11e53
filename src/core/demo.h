#pragma once
// The sample record behind `--demo <state>`: a fixed install, manifest and progress that the
// window shows instead of real state, so every look of the HOME page and the action area can
// be shown without a server, an install or the game.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/install_state.h"
#include "core/job_progress.h"
#include "core/locks.h"
#include "core/manifest.h"
#include "core/status_note.h"

namespace orv {

struct DemoData {
  Manifest manifest;
  InstallState state;
  std::optional<ProgressSnapshot> progress;  // a download shown as running
  std::optional<StatusNote> status;
  std::optional<FilesInUse> lockers;
  std::pair<std::uint64_t, std::uint64_t> pending;  // files needing work, bytes to download
  bool checking = false;
};

// The base record changed for the named state; an unknown name gives the base record.
DemoData build_demo_data(std::string_view state_name);
InstallState demo_install_state(std::string_view version);
void push_demo_news_item(std::vector<NewsItem>& news, unsigned n);
std::string demo_launcher_version();

// The seven states `--demo` knows, in the order they are listed to the player.
inline constexpr const char* DEMO_STATES[] = {"install", "checking",    "checked",        "ready",
                                              "locked",  "downloading", "launcher-update"};

}  // namespace orv
