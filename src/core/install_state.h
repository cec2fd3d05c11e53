#pragma once
// The install's record of what is installed and of the player's choices (.orvandel/state.json).
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/files.h"
#include "base/result.h"

namespace orv {

namespace fs = std::filesystem;

struct InstalledComponent {
  std::string version;
  std::map<std::string, std::string> files;  // relative path -> lower-case SHA-256 hex
  // The paths of `files` that the release lists as configuration files, sorted: the player
  // may edit them, so one the next release drops stays when its digest shows an edit.
  std::vector<std::string> config;
  bool operator==(const InstalledComponent&) const = default;
};

// The digests a component's record holds, looked up by the file a path names
// (install_path_key): a release that spells a path otherwise than the record did ("mod/a.cfg."
// for "mod/a.cfg" on Windows) still finds what the record says of that file. A path recorded
// word for word is found without computing a key; the record's keys are computed once, on
// the first path it lacks so.
class RecordedDigests {
 public:
  RecordedDigests(const fs::path& install_dir, const InstalledComponent* record);
  // The digest recorded for `path`, whose install_path_key is `key`; none without one. Safe
  // to call from several threads at once.
  const std::string* find(const std::string& path, const std::string& key) const;

 private:
  fs::path install_dir_;
  const InstalledComponent* record_;
  // The record's paths by key, made the first time a path is not found as it is spelt.
  mutable std::once_flag keyed_;
  mutable std::unordered_map<std::string, const std::string*> by_key_;
};

// The player's choices: the answers to the window's questions and its switches. One record,
// so that every place that carries them from one state into another copies them together and
// says beside it which it leaves out, and why.
struct PlayerChoices {
  std::optional<bool> close_on_launch;  // none: the settings file's default
  std::optional<bool> crash_upload;     // none: not asked yet
  bool crash_include_dump = false;
  std::optional<bool> logs_upload;  // none: not asked yet
  bool move_prompted = false;       // the offer of a folder of its own was shown
  std::optional<std::string> save_override;
  bool skip_save_checks = false;
  bool me3_keep_own = false;
  std::vector<std::uint8_t> seeds_off;  // indices of the switched-off seeds
  bool operator==(const PlayerChoices&) const = default;
};

// What is installed, and the player's choices (read as the state's own fields:
// state.crash_upload). The file keeps its own key order, the same for every version
// (serialize_install_state).
struct InstallState : PlayerChoices {
  std::optional<std::string> release;
  std::optional<std::string> profile;
  std::map<std::string, InstalledComponent> components;
  PlayerChoices& choices() { return *this; }
  const PlayerChoices& choices() const { return *this; }
  bool operator==(const InstallState&) const = default;
};

fs::path state_path(const fs::path& install_dir);
InstallState load_install_state(const fs::path& install_dir);
// Never fails: anything wrong gives the default state.
InstallState parse_install_state(std::string_view bytes);
std::string serialize_install_state(const InstallState& state);
// The error names the file that failed (the state file, its temporary or its folder).
MaybeFileError save_install_state(const InstallState& state, const fs::path& install_dir);

}  // namespace orv
