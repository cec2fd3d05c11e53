#include "ui/models/consent_model.h"

#include <fmt/format.h>

#include "core/display_text.h"

namespace orv::ui {

ConsentView crash_consent_view() {
  ConsentView v;
  v.width = 420.f;
  v.title = "Send crash reports?";
  v.body =
      "When the game crashes, the mod writes a small report: where it crashed, which mod files loaded last, the seed "
      "and day, and the Orvandel version. Sending them to Team Tessaryn helps us fix crashes we can't reproduce.\n\n"
      "Reports never include your saves or your Steam ID, and your Windows user name is removed. You can change this "
      "any time in Settings.";
  v.yes = "Send reports";
  return v;
}

ConsentView logs_consent_view() {
  ConsentView v;
  v.width = 440.f;
  v.title = "Send debug logs too?";
  v.body = fmt::format(
      "This is new, and separate from crash reports. When the game closes, the launcher can send Team Tessaryn the "
      "mod's logs and Mod Engine 3's log, up to {} each time. It helps us find bugs that don't crash the game.\n\n"
      "They show {}.\n\n"
      "Removed first: {}. Your saves are never included, and your IP address isn't stored. Logs are deleted as newer "
      "ones come in. You can change this any time in Settings.",
      format_size(LOGS_BUDGET),
      "seeds and run events, what the mod did and when, how enemies and phantoms behaved, which mod files loaded, "
      "and other folder paths such as your Steam library",
      REMOVED_DATA);
  v.yes = "Send logs";
  return v;
}

bool crash_consent_due(bool demo, const InstallState& state) { return !demo && !state.crash_upload.has_value(); }

bool logs_consent_due(bool preview, bool demo, const InstallState& state) {
  if (preview) return true;
  return !demo && state.crash_upload.has_value() && !state.logs_upload.has_value();
}

}  // namespace orv::ui
