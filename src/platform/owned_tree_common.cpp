#include "platform/owned_tree.h"

namespace orv::platform {

namespace {

TreeStepWatch& the_watch() {
  static TreeStepWatch watch;
  return watch;
}

}  // namespace

void watch_tree_steps(TreeStepWatch watch) { the_watch() = std::move(watch); }

void detail::tree_step(TreeStep step, const fs::path& path) {
  if (const TreeStepWatch& watch = the_watch()) watch(step, path);
}

bool is_tree_relative(const fs::path& relative) {
  if (relative.empty() || relative.has_root_name() || relative.has_root_directory()) return false;
  static const fs::path::string_type dots_and_spaces = fs::path(". ").native();
  bool named = false;
  for (const fs::path& part : relative) {
    const fs::path::string_type& text = part.native();
    if (text.empty()) continue;  // a doubled or a trailing separator
    if (text.find_first_not_of(dots_and_spaces) == fs::path::string_type::npos) return false;
    named = true;
  }
  return named;
}

}  // namespace orv::platform
