#include "ui/models/me3_dialog_model.h"

#include <fmt/format.h>

#include "core/display_text.h"
#include "core/version.h"
#include "install/me3.h"

namespace orv::ui {

namespace {
constexpr const char* MINIMUM = "0.10.1";
}

bool me3_too_old(const std::optional<std::string>& version) { return version && is_newer_version(MINIMUM, *version); }

Me3DialogView me3_dialog_view(const Me3Prompt& p, bool busy) {
  Me3DialogView v;
  const bool too_old = me3_too_old(p.version);
  if (!p.version) {
    v.title = "Orvandel needs Mod Engine 3";
    v.about = "Mod Engine 3 is the mod loader that starts Nightreign with Orvandel, and it isn't on this PC.";
  } else {
    v.title = "Update Mod Engine 3?";
    v.about = too_old ? fmt::format(
                            "You have Mod Engine 3 {}. Orvandel is tested with {}, and doesn't support "
                            "versions before {}.",
                            *p.version, ME3_PINNED_VERSION, MINIMUM)
                      : fmt::format(
                            "You have Mod Engine 3 {}, which works with Orvandel. Orvandel is tested with {}, "
                            "if you'd like to use that.",
                            *p.version, ME3_PINNED_VERSION);
  }
  v.download = fmt::format(
      "The launcher can download the official {} release from GitHub ({}), check it, and keep it in its own folder "
      "for Orvandel. Nothing else on your PC changes{}.",
      ME3_PINNED_VERSION, format_size(ME3_PINNED_SIZE), p.version ? ", and your own Mod Engine 3 stays as it is" : "");
  if (p.failure) v.failure = fmt::format("The download failed: {}", *p.failure);
  v.primary = p.failure ? "Try again" : "Download and install";
  v.primary_enabled = !busy;
  v.keep_mine = too_old;
  return v;
}

}  // namespace orv::ui
