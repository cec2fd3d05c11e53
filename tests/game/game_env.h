#pragma once
// A private world for the save and Steam tests: APPDATA, LOCALAPPDATA and HOME point
// into a fresh folder (Steam's registry.vdf lives under HOME on Linux), and Steam's
// registry values are cleared before and after.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "base/utf8.h"
#include "platform/env.h"
#include "platform/registry.h"
#include "support/save_writer.h"
#include "support/temp_dir.h"

namespace orv::test {

class GameEnv {
 public:
  GameEnv() {
    // Pad the folder so that an account folder's path is 1 more than a multiple of 4
    // characters long: then only save names of 18, 22 ... characters have a risky path,
    // wherever the temporary folder lies.
    for (const char* pad : {"", "x", "xx", "xxx"}) {
      appdata_ = dir_ / (std::string("AppData") + pad);
      if ((path_text(appdata_ / "Nightreign" / "76561198000000123").size()) % 4 == 1) break;
    }
    for (const char* name : {"APPDATA", "LOCALAPPDATA", "HOME"}) saved_[name] = platform::get_env(name);
    platform::set_env("APPDATA", path_text(appdata()));
    platform::set_env("LOCALAPPDATA", path_text(local()));
    platform::set_env("HOME", path_text(dir_ / "home"));
    std::filesystem::create_directories(appdata());
    std::filesystem::create_directories(local());
    platform::write_steam_registry({});
  }
  ~GameEnv() {
    platform::write_steam_registry({});
    for (auto& [name, value] : saved_) {
      if (value) platform::set_env(name, *value);
      else platform::unset_env(name);
    }
  }
  GameEnv(const GameEnv&) = delete;
  GameEnv& operator=(const GameEnv&) = delete;

  const std::filesystem::path& dir() const { return dir_.path(); }
  std::filesystem::path appdata() const { return appdata_; }
  std::filesystem::path local() const { return dir_ / "Local"; }
  std::filesystem::path root() const { return appdata() / "Nightreign"; }
  std::filesystem::path account(const std::string& id) const { return root() / id; }

  // Logs `account_id` (a 32-bit Steam account id, 0 for nobody) in.
  void log_in(std::optional<std::uint32_t> account_id, std::optional<std::uint32_t> pid = 0) {
    platform::write_steam_registry({pid, account_id, std::nullopt});
  }

 private:
  TempDir dir_;
  std::filesystem::path appdata_;
  std::map<std::string, std::optional<std::string>> saved_;
};

inline constexpr std::uint64_t ACCOUNT_A = 76561198000000123ull;  // account id 39734395
inline constexpr std::uint64_t ACCOUNT_B = 76561198000045678ull;
inline std::uint32_t account_id_of(std::uint64_t id64) {
  return static_cast<std::uint32_t>(id64 - 76561197960265728ull);
}

}  // namespace orv::test
