#pragma once
// What the two save dialogs show: the save-problem dialog for a save that may not load, and
// the save picker's rows, verdict, warning and enabled buttons.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/migration.h"

namespace orv::ui {

struct SaveProblemView {
  std::string problem;    // red: "{file name}: {why}."
  std::string paragraph;  // grey
  bool restore = false;   // "Restore from backup" is offered
};
SaveProblemView save_problem_view(const SaveProblem& problem);

struct ColouredLine {
  std::string text;
  std::uint32_t colour = 0;
  bool operator==(const ColouredLine&) const = default;
};

struct SavePickerView {
  std::vector<std::string> rows;        // one per candidate, in order
  std::optional<ColouredLine> verdict;  // the selected candidate's state
  std::optional<std::string> warning;   // amber: the selection is not an Orvandel save
  bool understand_box = false;          // "I understand, use this save anyway" is offered
  bool use_enabled = false;             // "Use this save"
};
// The candidate's row: its name and "  (vanilla)" or "  (Orvandel)".
std::string save_row_label(const std::string& name, const std::string& mod_save_name);
SavePickerView save_picker_view(const SavePicker& picker);

// Clicking a row: it becomes the selection, its check result is `check`, and the
// "I understand" tick is cleared.
void select_save_candidate(SavePicker& picker, std::size_t index, Result<SaveInfo> check);

enum class SaveProblemAnswer { Restore, LaunchAnyway, Cancel, OpenFolder };
enum class SavePickerAnswer { Use, BackToModSave, Cancel, OpenFolder };

}  // namespace orv::ui
