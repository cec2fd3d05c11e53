#pragma once
// The command line: options and their values, and printing a mode's result.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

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

// Writes `text` to standard output in one write, adding a line end unless `line_end`
// is false. A failed write is ignored.
void print_out(std::string_view text, bool line_end = true);

}  // namespace orv
