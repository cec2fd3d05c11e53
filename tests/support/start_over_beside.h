#pragma once
// A start over of one account's mod save tried beside a move or an uninstall, at a step of
// it: refused with the busy text and nothing changed while the other holds the install, or
// done with its backup in the save-backups of the install the settings name then. After each
// one that went through the account gets its old mod save back, for the next try.
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/config.h"

namespace orv::test {

class StartOverBeside {
 public:
  explicit StartOverBeside(const std::filesystem::path& account);
  // Puts the vanilla save and the old mod save in the account folder.
  void reset();
  // One start over with `config` (the settings read before the step); `must_be_refused`
  // while the other is known to hold the install.
  void try_at(std::string_view step, const LauncherConfig& config, bool must_be_refused);
  // Every backup made along the way is still there, whole.
  void expect_backups_kept() const;

  int refused = 0;
  std::vector<std::filesystem::path> backups;

 private:
  std::filesystem::path account_;
};

}  // namespace orv::test
