#pragma once
// What the SETTINGS page shows: its rows' texts, colours and hover texts and which of its
// buttons work, from the install state, the configuration and what was found on the PC.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "install/me3.h"

namespace orv::ui {

struct SettingsInputs {
  bool demo = false;
  bool busy = false;
  bool close_on_launch = true;  // the state's choice, else the settings file's default
  std::optional<std::string> save_override;
  std::string mod_save_name;
  std::optional<Me3Info> me3;
  bool me3_is_managed = false;  // the found exe is the launcher's own copy
  std::string manifest_url;
  std::size_t unsent_reports = 0;
  bool crash_folder_exists = false;
  std::filesystem::path install_dir;
};

struct Me3Row {
  std::string text;
  std::uint32_t colour = 0;
  std::optional<std::string> hover;   // the exe's path
  std::optional<std::string> button;  // "Install…" or "Update…"
  bool button_enabled = false;
  std::optional<std::string> button_hover;
  std::optional<std::string> version;  // what the Mod Engine 3 dialog opens with
};

struct SettingsView {
  std::string save_row;
  std::uint32_t save_colour = 0;
  bool save_change_enabled = false;
  Me3Row me3;
  std::string launcher = "Launcher 0.5.10";
  std::string host;  // "·  {host}"
  std::string manifest_url;
  bool check_enabled = false;
  std::string unsent;
  bool crash_folder_link = false;
  std::string install_path;
  bool location_enabled = false;  // "Change…" and "Uninstall…"
};

Me3Row me3_row(const std::optional<Me3Info>& me3, bool managed, bool busy, bool demo);
std::string unsent_reports_text(std::size_t count);
SettingsView settings_view(const SettingsInputs& in);

inline constexpr const char* MINIDUMP_HOVER =
    "A copy of the game's stacks at the crash (a few hundred KB). Makes most crashes fixable; may contain bits of "
    "game memory.";
// "Up to {}. Removed first: {}. Saves are never included."
std::string logs_switch_hover();
inline constexpr const char* CHANGE_LOCATION_HOVER = "Move Orvandel to another folder or drive";
inline constexpr const char* UNINSTALL_HOVER = "Remove the mod files; your saves stay";

}  // namespace orv::ui
