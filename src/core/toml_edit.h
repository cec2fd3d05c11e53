#pragma once
// Changing one top-level key of a TOML document while keeping every other byte:
// comments, blank lines, key order, quoting and line ends stay as the player left them.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"

namespace orv {

using TomlScalar = std::variant<std::string, bool, std::int64_t>;

// The parser's message ("... at line {} column {}") when the text is not valid TOML.
MaybeError toml_syntax_error(std::string_view document);

// Replaces the value of `key` in the top-level table where it stands, or adds the key
// to the top-level table (after its last key, before any table header). The result is
// parsed again and must hold exactly the old document with that one change.
Result<std::string> toml_set_top_level(std::string_view document, std::string_view key, const TomlScalar& value);

// Removes the line(s) of `key` from the top-level table; unchanged when it is absent.
Result<std::string> toml_remove_top_level(std::string_view document, std::string_view key);

// A TOML basic string: "..." with the escapes TOML requires.
std::string toml_quote(std::string_view text);

}  // namespace orv
