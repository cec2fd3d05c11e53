#pragma once
// The bug-report dialog: a note, what the report holds and what is removed from it, the
// optional items, then a send to the mod's server or a ZIP saved on the Desktop.
#include <optional>

#include "ui/models/bug_report_model.h"

namespace orv::ui {

// Draws the dialog; the note and the check boxes change the draft in place.
std::optional<BugReportAnswer> bug_report_dialog(BugReportDraft& draft, const BugReportView& view);

}  // namespace orv::ui
