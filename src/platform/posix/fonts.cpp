// Debian's free faces standing in for Garamond, Segoe UI and Segoe UI Semibold
// (fonts-ebgaramond, fonts-liberation2, fonts-dejavu-core).
#include "platform/fonts.h"

namespace orv::platform {

std::vector<fs::path> font_candidates(FontRole role) {
  switch (role) {
    case FontRole::Serif:
      return {"/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Regular.otf",
              "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
              "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
              "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"};
    case FontRole::Sans:
      return {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
              "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    case FontRole::SemiboldSans:
      return {"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
              "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
              "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
  }
  return {};
}

}  // namespace orv::platform
