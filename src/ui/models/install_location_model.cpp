#include "ui/models/install_location_model.h"

#include <limits>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "core/display_text.h"
#include "core/own_names.h"
#include "ui/theme/model_colours.h"

namespace orv::ui {

namespace {

constexpr std::uint64_t ROOM = 268'435'456;  // 256 MiB kept free beyond what is written

std::uint64_t with_room(std::uint64_t bytes) {
  return bytes > std::numeric_limits<std::uint64_t>::max() - ROOM ? std::numeric_limits<std::uint64_t>::max()
                                                                  : bytes + ROOM;
}

}  // namespace

OwnFolderView own_folder_view(std::uint64_t install_size, const std::filesystem::path& install_dir,
                              const std::optional<std::filesystem::path>& suggested) {
  OwnFolderView v;
  v.body = fmt::format(
      "Orvandel ({}) is in {}, mixed in with your other files. Moving it keeps that folder tidy and doesn't "
      "download anything again. Keep opening the launcher from where it is now.",
      format_size(install_size), display_path(install_dir));
  if (suggested) v.suggestion = fmt::format("Suggested: {}", display_path(*suggested));
  v.move_there = suggested.has_value();
  return v;
}

std::string moved_names(const std::vector<std::string>& entries) {
  std::string out;
  for (const std::string& e : entries) {
    if (ascii_iequals(e, own::STATE_FOLDER)) continue;
    out += e + ", ";
  }
  return out + "launcher data";
}

ChangeLocationView change_location_view(const RelocatePrompt& p, bool busy) {
  const MovePlan& plan = p.plan;
  ChangeLocationView v;
  v.from = display_path(plan.install_dir);
  v.to = display_path(plan.target);
  v.moves = fmt::format(
      "Moves {} ({}). Other files in the old folder stay where they are, and the launcher stays put and remembers "
      "the new place.",
      moved_names(plan.entries), format_size(plan.total_bytes));
  const std::string free_text = plan.free_known ? format_size(plan.free_bytes) : std::string("unknown");
  const std::uint64_t need = with_room(plan.total_bytes);
  if (plan.error) {
    v.verdict = *plan.error;
    v.verdict_colour = model_colour::BAD_RED;
  } else if (plan.same_volume) {
    v.verdict = "Same drive: the files are moved in place.";
    v.verdict_colour = model_colour::GOOD_GREEN;
  } else if (plan.free_known && plan.free_bytes < need) {
    v.verdict = fmt::format("Not enough space on the new drive: {} needed, {} free.", format_size(need), free_text);
    v.verdict_colour = model_colour::BAD_RED;
  } else {
    v.verdict = fmt::format("{} free on the new drive. Files are copied and checked before the old ones are deleted.",
                            free_text);
    v.verdict_colour = model_colour::GOOD_GREEN;
  }
  v.move_enabled = !busy && !plan.error && (plan.same_volume || !plan.free_known || plan.free_bytes >= need);
  v.fresh_enabled =
      !busy && !p.target_error && !(p.release_known && plan.free_known && plan.free_bytes < with_room(p.release_bytes));
  v.fresh_hover = fmt::format("Leave the old files alone and download everything{} into the new folder",
                              p.release_known ? fmt::format(" ({})", format_size(p.release_bytes)) : std::string());
  return v;
}

}  // namespace orv::ui
