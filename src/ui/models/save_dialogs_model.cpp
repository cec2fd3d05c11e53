#include "ui/models/save_dialogs_model.h"

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "game/save_folders.h"
#include "game/save_format.h"
#include "ui/theme/model_colours.h"

namespace orv::ui {

SaveProblemView save_problem_view(const SaveProblem& p) {
  SaveProblemView v;
  v.problem = fmt::format("{}: {}.", path_text(p.path.filename()), p.why);
  v.paragraph = p.bak_ok ? "The game's own backup of it is good. Restoring keeps the bad file as a dated copy."
                         : "You can launch anyway, but the game may refuse it, or start from your vanilla save if the "
                           "file is missing. No save is deleted.";
  v.restore = p.bak_ok;
  return v;
}

std::string save_row_label(const std::string& name, const std::string& mod_save_name) {
  if (ascii_iequals(name, VANILLA_SAVE)) return name + "  (vanilla)";
  if (is_mod_save_name(name, mod_save_name)) return name + "  (Orvandel)";
  return name;
}

SavePickerView save_picker_view(const SavePicker& p) {
  SavePickerView v;
  for (const std::string& name : p.candidates) v.rows.push_back(save_row_label(name, p.mod_save_name));
  if (!p.selected || *p.selected >= p.candidates.size()) return v;
  const std::string& name = p.candidates[*p.selected];
  const bool is_mod = is_mod_save_name(name, p.mod_save_name);
  const std::optional<std::string> too_long = path_length_warning(p.folder / u8path(name));
  const bool failed = p.selected_check && !p.selected_check->ok();
  if (failed)
    v.verdict =
        ColouredLine{fmt::format("This save may not load: {}.", p.selected_check->error()), model_colour::BAD_RED};
  else if (too_long)
    v.verdict = ColouredLine{fmt::format("This save may not load: {}.", *too_long), model_colour::BAD_RED};
  else if (p.selected_check) v.verdict = ColouredLine{"The file looks fine.", model_colour::GOOD_GREEN};
  if (!is_mod)
    v.warning = fmt::format(
        "{0} isn't an Orvandel save. Playing the mod on it writes modded progress into it, and Steam Cloud may sync "
        "that. Don't take it online in the unmodded game. A copy is kept first as {0}.pre-orvandel-<date>.",
        name);
  const bool has_problem = failed || too_long.has_value();
  v.understand_box = has_problem || !is_mod;
  v.use_enabled = p.understood || (is_mod && !has_problem);
  return v;
}

void select_save_candidate(SavePicker& p, std::size_t index, Result<SaveInfo> check) {
  p.selected = index;
  p.selected_check = std::move(check);
  p.understood = false;
}

}  // namespace orv::ui
