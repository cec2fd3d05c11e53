#include "core/icon.h"

#include <string_view>

#include "base/files.h"
#include "base/utf8.h"
#include "core/embedded.h"
#include "core/player_file.h"

namespace orv {

MaybeError write_icon(const std::filesystem::path& path) {
  const auto png = embedded::asset("icon-256");
  if (png.empty()) return std::string("the icon is missing from this build");
  const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
  if (MaybeFileError e = write_player_file(path, bytes)) return path_text(path) + ": " + e->reason;
  return std::nullopt;
}

std::span<const unsigned char> window_icon_png() { return embedded::asset("window-icon"); }

}  // namespace orv
