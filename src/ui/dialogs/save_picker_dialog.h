#pragma once
// The save picker: choose another save file of the logged-in account as the save the mod
// plays on.
#include <cstddef>
#include <optional>

#include "ui/models/save_dialogs_model.h"

namespace orv::ui {

struct SavePickerClick {
  std::optional<std::size_t> row;  // a candidate's row was clicked
  std::optional<SavePickerAnswer> answer;
};

// Draws the picker; its two check boxes change the record in place.
SavePickerClick save_picker(SavePicker& picker, const SavePickerView& view);

}  // namespace orv::ui
