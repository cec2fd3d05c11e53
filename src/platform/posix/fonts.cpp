// Debian's free faces standing in for Garamond, Segoe UI and Segoe UI Semibold
// (fonts-ebgaramond, fonts-liberation2, fonts-dejavu-core), and fontconfig for the rest.
#include "platform/fonts.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/child_process.h"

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

std::vector<FontFile> fallback_fonts(const std::vector<char32_t>& wanted) {
  if (wanted.empty()) return {};
  // fontconfig's pattern names the characters as hexadecimal ranges ("4e2d-4e2f 3b1").
  std::string charset;
  for (std::size_t i = 0; i < wanted.size();) {
    std::size_t j = i;
    while (j + 1 < wanted.size() && wanted[j + 1] == wanted[j] + 1) ++j;
    char range[32];
    if (j == i) std::snprintf(range, sizeof range, "%x", unsigned(wanted[i]));
    else std::snprintf(range, sizeof range, "%x-%x", unsigned(wanted[i]), unsigned(wanted[j]));
    if (!charset.empty()) charset += ' ';
    charset += range;
    i = j + 1;
  }
  Result<Captured> run = run_capture("fc-match", {"--format=%{file}\t%{index}\n", "sans-serif:charset=" + charset},
                                     std::chrono::seconds(5));
  if (!run || run->exit_code != 0) return {};  // no fontconfig: nothing to merge
  const std::string& out = run->out;
  const std::size_t tab = out.find('\t');
  if (tab == std::string::npos || tab == 0) return {};
  const std::size_t end = out.find('\n', tab);
  const char* first = out.data() + tab + 1;
  const char* last = end == std::string::npos ? out.data() + out.size() : out.data() + end;
  int index = 0;
  if (std::from_chars(first, last, index).ec != std::errc{}) return {};
  return {FontFile{out.substr(0, tab), index}};
}

}  // namespace orv::platform
