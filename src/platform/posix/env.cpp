#include "platform/env.h"

#include <cstdlib>
#include <string>

namespace orv::platform {

std::optional<std::string> get_env(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

void set_env(std::string_view name, std::string_view value) {
  ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

void unset_env(std::string_view name) { ::unsetenv(std::string(name).c_str()); }

}  // namespace orv::platform
