#pragma once
// The command line: options, the one-shot modes' table and dispatch, printing, and the
// structural "debug form" in which some modes print their results.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/config.h"

namespace orv {

namespace fs = std::filesystem;

using Args = std::vector<std::string>;

// Options match a whole argument exactly, case-sensitively.
bool has_flag(const Args& args, std::string_view option);
// The argument right after the first occurrence of `option`, whatever it is; none when
// the option is absent or the last argument.
std::optional<std::string> flag_value(const Args& args, std::string_view option);
// `list` split at every ',' (nothing trimmed, empty items kept) holds `item`.
bool list_has(std::string_view list, std::string_view item);
bool args_have_prepare_saves(const Args& args);
bool args_have_verify(const Args& args);

// ---------------------------------------------------------------- modes
// A one-shot mode prints its result and returns the process's exit code.
using ModeFn = int (*)(const Args& args, const LauncherConfig& config);

enum class ModeValue {
  None,      // takes no value
  Optional,  // may take one; runs either way
  Required,  // skipped (the next mode is tested) when the option is the last argument
};

struct Mode {
  const char* option;
  ModeValue value;
  ModeFn run;
};

// Tests the modes in table order, each against the whole argument list; runs the first
// one present and returns its exit code. None when no mode is named (or `args` is empty).
std::optional<int> run_first_mode(const std::vector<Mode>& modes, const Args& args, const LauncherConfig& config);

// Writes `text` to standard output in one write, adding a line end unless `line_end`
// is false. A failed write is ignored.
void print_out(std::string_view text, bool line_end = true);

// ---------------------------------------------------------------- debug form
// Records print as `Name { field: value, other: value }`, optionals as `None` or
// `Some(value)`, lists as `[a, b]`, texts and paths in double quotes with `\` and `"`
// escaped and control characters written as escapes, numbers and bools plain, and
// enumeration cases as their bare name or `Name(value)`.
std::string debug_text(std::string_view text);
std::string debug_path(const fs::path& path);
std::string debug_record(std::string_view name, std::initializer_list<std::pair<std::string_view, std::string>> fields);
std::string debug_case(std::string_view name, const std::string& value);

inline std::string debug(std::string_view text) { return debug_text(text); }
inline std::string debug(const std::string& text) { return debug_text(text); }
inline std::string debug(const char* text) { return debug_text(text); }
inline std::string debug(const fs::path& path) { return debug_path(path); }
inline std::string debug(bool b) { return b ? "true" : "false"; }
template <class T>
  requires std::is_integral_v<T>
std::string debug(T n) {
  return std::to_string(n);
}
template <class T>
std::string debug(const std::optional<T>& v) {
  return v ? "Some(" + debug(*v) + ")" : std::string("None");
}
template <class T>
std::string debug(const std::vector<T>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += debug(items[i]);
  }
  return out + "]";
}

}  // namespace orv
