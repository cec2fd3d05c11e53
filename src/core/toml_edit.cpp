/*
 * Edits one top-level key of a TOML text by splicing bytes, using toml++ only to learn where keys
 * and values stand. Each edit sets aside any UTF-8 byte order mark and parses the rest. It then
 * builds in memory the table the edit should yield, turns the parser's line and column places into
 * byte offsets through Places, and splices the new text. Finally verified parses the result and
 * compares it with that table, so a splice that changes anything more is refused. Setting either
 * replaces an existing value's span or inserts a new line after the last top-level value, and
 * removing cuts the key's whole lines.
 */
#include "core/toml_edit.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <toml++/toml.h>

namespace orv {

namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";

std::string parse_message(const toml::parse_error& e) {
  const auto& at = e.source().begin;
  return std::string(e.description()) + " at line " + std::to_string(at.line) + " column " + std::to_string(at.column);
}

Result<toml::table> parse(std::string_view text) {
  try {
    // Parse failures arrive as exceptions here and become error results carrying that message.
    return toml::parse(text);
  } catch (const toml::parse_error& e) {
    return err(parse_message(e));
  }
}

// toml++ places nodes by line and column, columns counting code points from 1.
class Places {
 public:
  // starts_[k] is the byte offset of line k+1. For "a\nb" it is {0, 2}, and a trailing line feed
  // adds a start equal to the text size, which lines() counts as an empty last line.
  explicit Places(std::string_view text) : text_(text) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') starts_.push_back(i + 1);
  }
  std::size_t lines() const { return starts_.size(); }
  std::size_t line_start(std::size_t line) const {  // 1-based; one past the last line is the end
    // A line of 0 wraps to the largest size_t under unsigned subtraction and so also yields the
    // end of the text.
    return line - 1 < starts_.size() ? starts_[line - 1] : text_.size();
  }
  // Offset just after the line's line feed (or the end of the text).
  std::size_t line_end(std::size_t line) const { return line < starts_.size() ? starts_[line] : text_.size(); }
  std::size_t offset(const toml::source_position& p) const {
    std::size_t i = line_start(p.line);
    // Each column step moves past one lead byte and then any continuation bytes (10xxxxxx). In
    // "é=1" column 2 is byte 2, because é takes two bytes.
    for (std::uint32_t col = 1; col < p.column && i < text_.size(); ++col) {
      ++i;
      while (i < text_.size() && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
  }
  std::string_view line_text(std::size_t line) const {
    return text_.substr(line_start(line), line_end(line) - line_start(line));
  }

 private:
  std::string_view text_;
  std::vector<std::size_t> starts_;
};

// Only a non-empty array whose every element is a non-inline table counts as written with [[...]]
// headers; an empty array or one holding inline tables is treated as a value.
bool header_defined_array_of_tables(const toml::array& a) {
  if (a.empty()) return false;
  for (const toml::node& n : a) {
    const toml::table* t = n.as_table();
    if (!t || t->is_inline()) return false;
  }
  return true;
}

// Collects the line spans of every value written after a key (leaf values, inline
// arrays and inline tables), so that a '[' inside a multi-line value is never taken
// for a table header.
void collect_value_spans(const toml::table& table, std::vector<toml::source_region>& out) {
  // Header tables and header-defined arrays are descended into, so the values inside them are
  // collected as well.
  for (auto&& [k, v] : table) {
    if (const toml::table* t = v.as_table(); t && !t->is_inline()) {
      collect_value_spans(*t, out);
    } else if (const toml::array* a = v.as_array(); a && header_defined_array_of_tables(*a)) {
      for (const toml::node& n : *a) collect_value_spans(*n.as_table(), out);
    } else {
      // Every other node is a value written after a key: its whole region, however many lines it
      // spans, goes into out.
      out.push_back(v.source());
    }
  }
}

std::string key_text(std::string_view key) {
  // A key made only of letters, digits, '_' and '-' is written bare; any other key, including the
  // empty one, is quoted.
  const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
  return bare ? std::string(key) : toml_quote(key);
}

std::string value_text(const TomlScalar& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return toml_quote(*s);
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  // With string and bool ruled out, the variant holds its int64 alternative.
  return std::to_string(std::get<std::int64_t>(v));
}

void assign(toml::table& t, std::string_view key, const TomlScalar& v) {
  // visit hands insert_or_assign the held type, so each alternative is stored as the matching TOML
  // type.
  std::visit([&](const auto& x) { t.insert_or_assign(key, x); }, v);
}

// The edit must change exactly one key: the new text read back equals the old
// document with that change made in memory.
Result<std::string> verified(std::string text, const toml::table& expected) {
  auto back = parse(text);
  if (!back) return err("the edited text is not valid TOML: " + back.error());
  if (*back != expected) return err("the edited text does not read back as intended");
  return text;
}

struct Split {
  std::string_view bom;
  std::string_view body;
};

Split split_bom(std::string_view doc) {
  // The mark is kept apart and written back in front of the output unchanged.
  if (doc.substr(0, BOM.size()) == BOM) return {doc.substr(0, BOM.size()), doc.substr(BOM.size())};
  return {{}, doc};
}

}  // namespace

std::string toml_quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", u);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

MaybeError toml_syntax_error(std::string_view document) {
  auto t = parse(document);
  if (!t) return t.error();
  return std::nullopt;
}

Result<std::string> toml_set_top_level(std::string_view document, std::string_view key, const TomlScalar& value) {
  const auto [bom, doc] = split_bom(document);
  auto parsed = parse(doc);
  if (!parsed) return err(parsed.error());
  const toml::table& root = *parsed;
  // expected is the parsed document with the one change applied; each splice below is checked
  // against it.
  toml::table expected = root;
  assign(expected, key, value);
  const Places places(doc);

  if (const toml::node* existing = root.get(key)) {
    const toml::table* t = existing->as_table();
    const toml::array* a = existing->as_array();
    // A header-defined table or array cannot be swapped for a scalar by splicing a value span, so
    // it is refused.
    if ((t && !t->is_inline()) || (a && header_defined_array_of_tables(*a)))
      return err("`" + std::string(key) + "` is a table, not a value");
    // Only the bytes between the value's start and end places are replaced, so the key, the '='
    // and any trailing comment stay as written.
    const std::size_t from = places.offset(existing->source().begin);
    const std::size_t to = places.offset(existing->source().end);
    std::string out(bom);
    out.append(doc.substr(0, from)).append(value_text(value)).append(doc.substr(to));
    return verified(std::move(out), expected);
  }

  std::vector<toml::source_region> spans;
  collect_value_spans(root, spans);
  std::vector<bool> inside(places.lines() + 2, false);
  for (const auto& s : spans)
    for (std::size_t l = s.begin.line + 1; l <= s.end.line && l < inside.size(); ++l) inside[l] = true;
  std::optional<std::size_t> first_header;
  for (std::size_t l = 1; l <= places.lines(); ++l) {
    if (inside[l]) continue;
    std::string_view line = places.line_text(l);
    const std::size_t p = line.find_first_not_of(" \t");
    // The first unmarked line whose first non-blank character is '[' is taken as the first table
    // header.
    if (p != std::string_view::npos && line[p] == '[') {
      first_header = l;
      break;
    }
  }
  std::optional<std::size_t> last_top_level_line;
  for (const auto& s : spans) {
    // Spans that start at or after the first header belong to tables. The latest end line among
    // the remaining spans is where the top-level keys stop.
    if (first_header && s.begin.line >= *first_header) continue;
    if (!last_top_level_line || s.end.line > *last_top_level_line) last_top_level_line = s.end.line;
  }

  // The new line ends with CRLF if any CRLF appears in the document, and with LF otherwise.
  const std::string eol = doc.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  const std::string line = key_text(key) + " = " + value_text(value) + eol;
  std::size_t at;
  // The new key goes after the last top-level value's line. With no top-level values it goes at
  // the very start, before the first header, and in a document without either it goes at the end.
  if (last_top_level_line) {
    at = places.line_end(*last_top_level_line);
  } else if (first_header) {
    at = 0;
  } else {
    at = doc.size();
  }
  std::string out(bom);
  out.append(doc.substr(0, at));
  // When the text before the insertion point lacks a final line feed, as in "a = 1" at the end of
  // a file, a line end is added first so the new key starts its own line.
  if (at > 0 && out.back() != '\n') out += eol;
  out.append(line).append(doc.substr(at));
  return verified(std::move(out), expected);
}

Result<std::string> toml_remove_top_level(std::string_view document, std::string_view key) {
  const auto [bom, doc] = split_bom(document);
  auto parsed = parse(doc);
  if (!parsed) return err(parsed.error());
  const toml::table& root = *parsed;
  const toml::node* existing = root.get(key);
  // An absent key gives back the input as it was, byte order mark included.
  if (!existing) return std::string(document);
  const toml::table* t = existing->as_table();
  const toml::array* a = existing->as_array();
  if ((t && !t->is_inline()) || (a && header_defined_array_of_tables(*a)))
    return err("`" + std::string(key) + "` is a table, not a value");
  toml::table expected = root;
  expected.erase(key);
  const Places places(doc);
  // The key's lines go whole: from the key's line start to the line feed after its
  // value, taking a trailing comment on that line with it.
  std::size_t key_line = existing->source().begin.line;
  // The key's own place is used where the root table's keys give one, falling back on the line
  // where the value begins.
  for (auto&& [k, v] : root)
    if (k.str() == key) key_line = k.source().begin.line;
  const std::size_t from = places.line_start(key_line);
  const std::size_t to = places.line_end(existing->source().end.line);
  std::string out(bom);
  out.append(doc.substr(0, from)).append(doc.substr(to));
  return verified(std::move(out), expected);
}

}  // namespace orv
