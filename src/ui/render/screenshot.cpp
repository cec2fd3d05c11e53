#include "ui/render/screenshot.h"

#include <fmt/format.h>

#include "base/utf8.h"

namespace orv::ui {

bool screenshot_names_folder(std::string_view path) {
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

bool screenshot_due(std::uint32_t frames, std::uint32_t taken, double t, bool folder, bool awaiting) {
  if (awaiting || frames <= 30) return false;
  const double at = folder ? 2.0 + double(taken) / 12.0 : 2.0;
  return t >= at;
}

std::filesystem::path screenshot_target(std::string_view path, bool folder, std::uint32_t n) {
  if (!folder) return u8path(path);
  return u8path(path) / u8path(fmt::format("frame_{:03}.png", n));
}

bool screenshot_finished(std::uint32_t taken, bool folder) { return !folder || taken >= FOLDER_PICTURES; }

}  // namespace orv::ui
