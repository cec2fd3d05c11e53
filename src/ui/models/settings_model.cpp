#include "ui/models/settings_model.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "core/display_text.h"
#include "core/version.h"
#include "ui/models/consent_model.h"
#include "ui/theme/model_colours.h"

namespace orv::ui {

Me3Row me3_row(const std::optional<Me3Info>& me3, bool managed, bool busy, bool demo) {
  Me3Row r;
  if (!me3) {
    r.text = "Mod Engine 3 not installed";
    r.colour = model_colour::ACCENT_AMBER;
    r.button = "Install\u2026";
    r.button_enabled = !busy && !demo;
    return r;
  }
  r.colour = model_colour::GOOD_GREEN;
  r.hover = display_path(me3->exe);
  if (me3->version && is_newer_version("0.10.1", *me3->version)) {
    r.text = fmt::format("Mod Engine 3 {} found", *me3->version);
    r.button = "Update\u2026";
    r.button_enabled = !busy && !demo;
    r.button_hover = fmt::format("Orvandel is tested with {}", ME3_PINNED_VERSION);
    r.version = me3->version;
  } else if (!me3->version) {
    r.text = "Mod Engine 3 found";
  } else if (managed) {
    r.text = fmt::format("Mod Engine 3 {} (Orvandel's copy)", *me3->version);
  } else {
    r.text = fmt::format("Mod Engine 3 {} found", *me3->version);
  }
  return r;
}

std::string unsent_reports_text(std::size_t count) {
  if (count == 0) return "No unsent reports";
  if (count == 1) return "1 report not sent";
  return fmt::format("{} reports not sent", count);
}

std::string logs_switch_hover() {
  return fmt::format("Up to {}. Removed first: {}. Saves are never included.", format_size(LOGS_BUDGET), REMOVED_DATA);
}

SettingsView settings_view(const SettingsInputs& in) {
  SettingsView v;
  v.save_row =
      fmt::format("Save file: {}", in.save_override ? display_path(u8path(*in.save_override)) : in.mod_save_name);
  v.save_colour = in.save_override ? model_colour::ACCENT_AMBER : model_colour::TEXT;
  v.save_change_enabled = !in.demo;
  v.me3 = me3_row(in.me3, in.me3_is_managed, in.busy, in.demo);
  v.host = fmt::format("\u00b7  {}", url_host(in.manifest_url));
  v.manifest_url = in.manifest_url;
  v.check_enabled = !in.busy;
  v.unsent = unsent_reports_text(in.unsent_reports);
  v.crash_folder_link = in.crash_folder_exists;
  v.install_path = display_path(in.install_dir);
  v.location_enabled = !in.busy && !in.demo;
  return v;
}

}  // namespace orv::ui
