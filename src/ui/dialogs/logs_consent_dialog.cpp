#include "ui/dialogs/logs_consent_dialog.h"

#include "ui/dialogs/crash_consent_dialog.h"

namespace orv::ui {

std::optional<bool> logs_consent_dialog() { return consent_question(logs_consent_view()); }

}  // namespace orv::ui
