#pragma once
// Whether to offer moving an install that shares the launcher's folder with other files
// into a folder of its own.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/install_state.h"

namespace orv::ui {

// An entry of the shared folder belongs to the install or the launcher when its name
// (compared lower-cased) is the executable's file name, starts with that name and ".", is
// the settings file, or is one of the install's own top-level entries. Without the
// executable's name only the last two tests apply.
bool folder_entry_belongs(const std::string& name, const std::optional<std::string>& exe_name,
                          const std::vector<std::string>& install_entries);

// The offer's conditions: not asked before, something installed, the install folder is the
// launcher's, and the folder's listing (none when it could not be opened) holds an entry
// that belongs to neither.
bool own_folder_offer_due(const InstallState& state, const std::filesystem::path& install_dir,
                          const std::filesystem::path& launcher_dir,
                          const std::optional<std::vector<std::string>>& listing,
                          const std::optional<std::string>& exe_name, const std::vector<std::string>& install_entries);

// The own-folder offer at start: the install's size when the offer is due, else none.
std::optional<std::uint64_t> own_folder_offer_for(const InstallState& state, const std::filesystem::path& install_dir,
                                                  const std::filesystem::path& launcher_dir,
                                                  const std::optional<std::filesystem::path>& exe);

// The names in a folder, one listing; entries that cannot be read are skipped. None when
// the folder cannot be opened.
std::optional<std::vector<std::string>> folder_names(const std::filesystem::path& folder);

}  // namespace orv::ui
