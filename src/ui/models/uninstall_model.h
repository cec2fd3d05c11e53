#pragma once
// What the uninstall dialog shows: the install folder, what goes and what stays, and
// whether "Uninstall" works.
#include <string>

#include "ui/dialog_state.h"

namespace orv::ui {

struct UninstallView {
  std::string folder;
  std::string removes;
  std::string saves_note;
  bool backups_box = false;  // "Also delete the save-backups folder"
  bool uninstall_enabled = true;
};
UninstallView uninstall_view(const UninstallPrompt& prompt, const std::string& mod_save_name, bool busy);

enum class UninstallAnswer { Uninstall, Cancel };

}  // namespace orv::ui
