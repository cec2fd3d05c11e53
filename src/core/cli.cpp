#include "core/cli.h"

#include <algorithm>
#include <cstdio>

#include "core/unicode.h"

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

std::optional<int> run_first_mode(const std::vector<Mode>& modes, const Args& args, const LauncherConfig& config) {
  if (args.empty()) return std::nullopt;
  for (const Mode& m : modes) {
    if (!has_flag(args, m.option)) continue;
    if (m.value == ModeValue::Required && !flag_value(args, m.option)) continue;
    return m.run(args, config);
  }
  return std::nullopt;
}

void print_out(std::string_view text, bool line_end) {
  std::string out(text);
  if (line_end) out += '\n';
  (void)std::fwrite(out.data(), 1, out.size(), stdout);
  (void)std::fflush(stdout);
}

std::string debug_text(std::string_view text) {
  std::string out = "\"";
  for_each_code_point(text, [&](char32_t c) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          append_utf8(out, c);
        }
    }
  });
  return out + "\"";
}

std::string debug_path(const fs::path& path) { return debug_text(path_text_lossy(path)); }

std::string debug_record(std::string_view name, std::initializer_list<std::pair<std::string_view, std::string>> fields) {
  std::string out(name);
  if (fields.size() == 0) return out;
  out += " { ";
  bool first = true;
  for (const auto& [field, value] : fields) {
    if (!first) out += ", ";
    first = false;
    out.append(field).append(": ").append(value);
  }
  return out + " }";
}

std::string debug_case(std::string_view name, const std::string& value) {
  return std::string(name) + "(" + value + ")";
}

}  // namespace orv
