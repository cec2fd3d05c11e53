#pragma once
// The first-start question whether to send debug logs after play, asked once crash reports
// are answered; only its two buttons close it.
#include <optional>

namespace orv::ui {

std::optional<bool> logs_consent_dialog();

}  // namespace orv::ui
