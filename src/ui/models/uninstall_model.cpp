#include "ui/models/uninstall_model.h"

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "core/display_text.h"
#include "core/own_names.h"
#include "ui/models/install_location_model.h"

namespace orv::ui {

UninstallView uninstall_view(const UninstallPrompt& p, const std::string& mod_save_name, bool busy) {
  UninstallView v;
  v.folder = display_path(p.install_dir);
  bool only_data = true;
  for (const std::string& e : p.entries)
    if (!ascii_iequals(e, own::STATE_FOLDER)) only_data = false;
  v.removes = only_data ? "Nothing is installed here, so only the launcher's own data goes."
                        : fmt::format(
                              "Removes {} ({}), including your edited settings, logs and crash reports. Other "
                              "files in this folder stay.",
                              moved_names(p.entries), format_size(p.size));
  v.saves_note = fmt::format("Your saves stay in %APPDATA%\\Nightreign, including the modded {}.", mod_save_name);
  v.backups_box = p.backups_present;
  v.uninstall_enabled = !busy;
  return v;
}

}  // namespace orv::ui
