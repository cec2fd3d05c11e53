#include "ui/models/start_over_model.h"

#include <chrono>

#include <fmt/format.h>

#include "base/unicode.h"
#include "core/display_text.h"
#include "game/save_folders.h"

namespace orv::ui {

std::string vanilla_save_date(fs::file_time_type time) {
  using namespace std::chrono;
  const auto since_1970 = duration_cast<seconds>(file_clock::to_sys(time).time_since_epoch()).count();
  const long long windows_seconds = since_1970 + 11644473600ll;  // file times count from 1601
  std::string stamp =
      windows_seconds < 0 ? std::string() : file_time_stamp(std::uint64_t(windows_seconds) * 10000000ull);
  if (stamp.size() < 8) return {};
  return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2);
}

std::string start_over_row(const StartOverCandidate& c) {
  // The last four characters of the account folder's name (code points, so a name is never
  // cut inside a character).
  std::u32string name;
  for_each_code_point(path_text_lossy(c.folder.filename()), [&](char32_t cp) { name.push_back(cp); });
  std::string tail;
  for (std::size_t i = name.size() > 4 ? name.size() - 4 : 0; i < name.size(); ++i) append_utf8(tail, name[i]);
  return fmt::format("Account \u2026{}: vanilla save from {}{}", tail, vanilla_save_date(c.vanilla_time),
                     c.logged_in ? ", logged in now" : "");
}

StartOverView start_over_view(const StartOverPrompt& p) {
  StartOverView v;
  v.paragraph = fmt::format(
      "This replaces your Orvandel save with a copy of your vanilla save ({}) for this Steam account. The vanilla "
      "save itself doesn't change.\n\nProgress you made only in Orvandel goes away, unless you restore it from the "
      "backup: your current Orvandel save files move to save-backups in the install folder.\n\nThis only works with "
      "the account's own vanilla save. A save copied from another Steam account won't load.",
      VANILLA_SAVE);
  if (p.candidates.size() >= 2)
    for (const StartOverCandidate& c : p.candidates) v.rows.push_back(start_over_row(c));
  v.error = p.error;
  return v;
}

}  // namespace orv::ui
