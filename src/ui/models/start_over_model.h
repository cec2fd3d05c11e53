#pragma once
// What the start-over dialog shows: the explanation, one row per account when there are
// several, and the error of the last attempt.
#include <string>
#include <vector>

#include "game/start_over.h"

namespace orv::ui {

struct StartOverView {
  std::string paragraph;
  std::vector<std::string> rows;  // empty with a single candidate
  std::optional<std::string> error;
};

// "YYYY-MM-DD" of a file time; empty when the time cannot be stamped.
std::string vanilla_save_date(fs::file_time_type time);
// "Account …{last four}: vanilla save from {date}{, logged in now}"
std::string start_over_row(const StartOverCandidate& candidate);
StartOverView start_over_view(const StartOverPrompt& prompt);

enum class StartOverAnswer { Confirm, Cancel };

}  // namespace orv::ui
