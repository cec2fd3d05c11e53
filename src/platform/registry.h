#pragma once
// Steam's values for the current user. Windows keeps them under
// HKEY_CURRENT_USER\Software\Valve\Steam; Steam on Linux keeps the same tree in
// registry.vdf in the user's ~/.steam folder.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orv::platform {

// A 32-bit number under Software\Valve\Steam\ActiveProcess ("pid", "ActiveUser").
std::optional<std::uint32_t> read_steam_dword(std::string_view name);

// SteamExe under Software\Valve\Steam, as UTF-8; none when missing or not text.
std::optional<std::string> read_steam_exe();

// What `reg query HKCU\Software\Valve\Steam\ActiveProcess /v ActiveUser` prints (run without
// a console window); on Linux the same value line built from registry.vdf. None when the
// query cannot be run.
std::optional<std::string> query_active_user_output();

struct SteamRegistryValues {
  std::optional<std::uint32_t> pid;
  std::optional<std::uint32_t> active_user;
  std::optional<std::string> steam_exe;
};

// Replaces Steam's values for this user, an absent value being removed. The program never
// writes Steam's values; tests use this to set up each state.
MaybeError write_steam_registry(const SteamRegistryValues& values);

}  // namespace orv::platform
