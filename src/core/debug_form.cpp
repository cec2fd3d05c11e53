#include "core/debug_form.h"

#include <cstdio>

#include "base/unicode.h"

namespace orv {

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

std::string debug_record(std::string_view name,
                         std::initializer_list<std::pair<std::string_view, std::string>> fields) {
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
