#pragma once
// Environment variables, as UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace orv::platform {

std::optional<std::string> get_env(std::string_view name);  // none when unset
void set_env(std::string_view name, std::string_view value);
void unset_env(std::string_view name);

}  // namespace orv::platform
