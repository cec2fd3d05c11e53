#pragma once
// The first-start question whether to send crash reports; only its two buttons close it.
#include <optional>

#include "ui/models/consent_model.h"

namespace orv::ui {

// A consent question's content: the title, the body and the yes and no buttons; the answer
// pressed this frame, if any.
std::optional<bool> consent_question(const ConsentView& view);

std::optional<bool> crash_consent_dialog();

}  // namespace orv::ui
