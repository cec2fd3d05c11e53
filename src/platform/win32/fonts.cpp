// The faces the launcher was designed with, from the Windows font folder.
#include "platform/fonts.h"

namespace orv::platform {

std::vector<fs::path> font_candidates(FontRole role) {
  switch (role) {
    case FontRole::Serif:
      return {L"C:/Windows/Fonts/GARA.TTF", L"C:/Windows/Fonts/pala.ttf", L"C:/Windows/Fonts/georgia.ttf",
              L"C:/Windows/Fonts/times.ttf"};
    case FontRole::Sans: return {L"C:/Windows/Fonts/segoeui.ttf"};
    case FontRole::SemiboldSans: return {L"C:/Windows/Fonts/seguisb.ttf"};
  }
  return {};
}

}  // namespace orv::platform
