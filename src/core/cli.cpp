#include "core/cli.h"

#include <algorithm>

#include "platform/std_streams.h"

namespace orv {

bool has_flag(const Args& args, std::string_view option) {
  return std::any_of(args.begin(), args.end(), [&](const std::string& a) { return a == option; });
}

std::optional<std::string> flag_value(const Args& args, std::string_view option) {
  auto it = std::find(args.begin(), args.end(), option);
  if (it == args.end() || std::next(it) == args.end()) return std::nullopt;
  return *std::next(it);
}

bool list_has(std::string_view list, std::string_view item) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    if (list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start) == item)
      return true;
    if (comma == std::string_view::npos) return false;
    start = comma + 1;
  }
}

bool args_have_prepare_saves(const Args& args) { return has_flag(args, "--prepare-saves"); }
bool args_have_verify(const Args& args) { return has_flag(args, "--verify"); }

void print_out(std::string_view text, bool line_end) {
  std::string out(text);
  if (line_end) out += '\n';
  platform::write_std(platform::StdStream::Out, out);
}

}  // namespace orv
