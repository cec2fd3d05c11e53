#include "core/icon.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "base/files.h"
#include "base/utf8.h"
#include "core/embedded.h"

namespace orv {

MaybeError write_icon(const std::filesystem::path& path) {
  const auto png = embedded::asset("icon-256");
  if (png.empty()) return std::string("the icon is missing from this build");
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return path_text(path) + ": " + error_text(std::error_code(errno ? errno : EIO, std::generic_category()));
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  out.close();
  if (!out) return path_text(path) + ": " + error_text(std::error_code(errno ? errno : EIO, std::generic_category()));
  return std::nullopt;
}

std::span<const unsigned char> window_icon_png() { return embedded::asset("window-icon"); }

}  // namespace orv
