#pragma once
// The structural text form some command-line results are printed in: texts and paths in
// double quotes with escapes, None / Some(...), [a, b], records as Name { field: value }.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orv {

std::string debug_quote(const std::string& text);
std::string debug_path(const std::filesystem::path& path);
std::string debug_opt_text(const std::optional<std::string>& text);
std::string debug_opt_path(const std::optional<std::filesystem::path>& path);
std::string debug_text_list(const std::vector<std::string>& items);

}  // namespace orv
