#include "platform/folder_picker.h"

#include <chrono>

#include "platform/child_process.h"

namespace orv::platform {

std::optional<std::filesystem::path> pick_folder(const std::string& title,
                                                 const std::optional<std::filesystem::path>& start) {
  std::vector<std::string> args = {"--file-selection", "--directory", "--title=" + title};
  // zenity opens in the folder of --filename; the trailing '/' makes it the folder itself.
  if (start) args.push_back("--filename=" + (*start / "").string());
  // The picker stays open as long as the player wants it.
  Result<Captured> run = run_capture("zenity", args, std::chrono::hours(24), false);
  if (!run || run->exit_code != 0) return std::nullopt;
  std::string out = run->out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  if (out.empty()) return std::nullopt;
  return std::filesystem::path(out);
}

}  // namespace orv::platform
