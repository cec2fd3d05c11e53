/*
 * Renders text, optional text, optional paths and text lists in a debug form: text in double
 * quotes with escapes, optionals as Some(...) or None, and lists as [a, b].
 */
#include "game/debug_form.h"

#include <cstdio>

#include "core/cli.h"
#include "game/text.h"

namespace orv {

std::string debug_quote(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

// debug_path is the command line's own (core/cli.h).

std::string debug_opt_text(const std::optional<std::string>& text) {
  return text ? "Some(" + debug_quote(*text) + ")" : "None";
}

std::string debug_opt_path(const std::optional<std::filesystem::path>& path) {
  return path ? "Some(" + debug_path(*path) + ")" : "None";
}

std::string debug_text_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Items are separated by ", ", and an empty list gives "[]".
    if (i) out += ", ";
    out += debug_quote(items[i]);
  }
  return out + "]";
}

}  // namespace orv
