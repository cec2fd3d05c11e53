// Where the install lives: the change-location preview, the folder picker and the
// uninstall dialog's preparation.
#include "base/utf8.h"
#include "install/relocate_plan.h"
#include "install/uninstall.h"
#include "platform/self.h"
#include "ui/app.h"

namespace orv::ui {

void LauncherApp::preview_relocate(const std::filesystem::path& chosen) {
  dialogs.relocate_prompt = preview_relocation(config.install_dir, config.launcher_dir, chosen, state,
                                               platform::current_exe_path(), manifest);
}

void LauncherApp::choose_install_folder(const std::optional<std::filesystem::path>& first) {
  std::filesystem::path start = first.value_or(config.install_dir);
  std::string text = path_text(start);
  if (text.rfind("\\\\?\\", 0) == 0) start = u8path(text.substr(4));
  if (std::optional<std::filesystem::path> picked = pick_folder("Choose where to keep Orvandel", start))
    preview_relocate(*picked);
}

void LauncherApp::prepare_uninstall() {
  dialogs.uninstall_prompt = prepare_uninstall_prompt(config.install_dir, state, platform::current_exe_path());
}

}  // namespace orv::ui
