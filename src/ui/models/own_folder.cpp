#include "ui/models/own_folder.h"

#include "base/unicode.h"
#include "base/utf8.h"
#include "core/config.h"
#include "core/paths.h"
#include "install/relocate_plan.h"
#include "platform/owned_tree.h"

namespace orv::ui {

bool folder_entry_belongs(const std::string& name, const std::optional<std::string>& exe_name,
                          const std::vector<std::string>& install_entries) {
  const std::string n = unicode_lower(name);
  if (exe_name) {
    const std::string e = unicode_lower(*exe_name);
    if (n == e || n.rfind(e + ".", 0) == 0) return true;
  }
  if (n == unicode_lower(SETTINGS_FILE_NAME)) return true;
  for (const std::string& entry : install_entries)
    if (n == unicode_lower(entry)) return true;
  return false;
}

bool own_folder_offer_due(const InstallState& state, const std::filesystem::path& install_dir,
                          const std::filesystem::path& launcher_dir,
                          const std::optional<std::vector<std::string>>& listing,
                          const std::optional<std::string>& exe_name, const std::vector<std::string>& install_entries) {
  if (state.move_prompted || state.components.empty()) return false;
  if (path_key(install_dir) != path_key(launcher_dir)) return false;
  if (!listing) return false;
  for (const std::string& name : *listing)
    if (!folder_entry_belongs(name, exe_name, install_entries)) return true;
  return false;
}

std::optional<std::uint64_t> own_folder_offer_for(const InstallState& state, const std::filesystem::path& install_dir,
                                                  const std::filesystem::path& launcher_dir,
                                                  const std::optional<std::filesystem::path>& exe) {
  // The cheap tests first: most starts stop here without listing anything.
  if (state.move_prompted || state.components.empty() || !same_path(install_dir, launcher_dir)) return std::nullopt;
  const std::vector<std::string> entries = install_entries(install_dir, state, exe);
  std::optional<std::string> exe_name;
  if (exe && exe->has_filename()) exe_name = path_text(exe->filename());
  if (!own_folder_offer_due(state, install_dir, launcher_dir, folder_names(launcher_dir), exe_name, entries))
    return std::nullopt;
  return install_size(install_dir, entries);
}

std::optional<std::vector<std::string>> folder_names(const std::filesystem::path& folder) {
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(folder);
  if (!tree) return std::nullopt;
  Result<std::vector<platform::FolderEntry>, FileError> listed = tree->list();
  if (!listed) return std::nullopt;
  std::vector<std::string> names;
  for (const platform::FolderEntry& e : *listed) names.push_back(path_text(e.name));
  return names;
}

}  // namespace orv::ui
