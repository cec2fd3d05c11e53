#pragma once
// The uninstall dialog: what an uninstall removes and what stays, the launcher itself and
// the save backups as extras, then the uninstall job.
#include <optional>

#include "ui/models/uninstall_model.h"

namespace orv::ui {

// The check boxes change the prompt's two choices in place.
std::optional<UninstallAnswer> uninstall_dialog(UninstallPrompt& prompt, const UninstallView& view);

}  // namespace orv::ui
