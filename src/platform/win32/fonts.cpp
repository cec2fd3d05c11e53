// The faces the launcher was designed with, from the Windows font folder.
#include "platform/fonts.h"

namespace orv::platform {

namespace {
constexpr const wchar_t* FONT_FOLDER = L"C:/Windows/Fonts/";
}

std::vector<fs::path> font_candidates(FontRole role) {
  const fs::path folder = FONT_FOLDER;
  switch (role) {
    case FontRole::Serif:
      return {folder / L"GARA.TTF", folder / L"pala.ttf", folder / L"georgia.ttf", folder / L"times.ttf"};
    case FontRole::Sans: return {folder / L"segoeui.ttf"};
    case FontRole::SemiboldSans: return {folder / L"seguisb.ttf"};
  }
  return {};
}

std::vector<FontFile> fallback_fonts(const std::vector<char32_t>&) {
  // The faces Windows itself falls back to for the scripts Segoe UI lacks: Chinese (simplified,
  // then traditional), Japanese, Korean, the wide Han set of SimSun, the Indic scripts and
  // the symbols. Each is the first face of its collection.
  const fs::path folder = FONT_FOLDER;
  std::vector<FontFile> out;
  for (const wchar_t* name :
       {L"msyh.ttc", L"msjh.ttc", L"msgothic.ttc", L"malgun.ttf", L"simsun.ttc", L"Nirmala.ttf", L"seguisym.ttf"})
    out.push_back(FontFile{folder / name, 0});
  return out;
}

}  // namespace orv::platform
