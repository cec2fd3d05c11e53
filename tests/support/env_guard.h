#pragma once
// Sets environment variables for one test and puts them back afterwards (the Windows
// suite runs every test in one process).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"

namespace orv::test {

class EnvGuard {
 public:
  EnvGuard() = default;
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  void set(const std::string& name, const std::optional<std::string>& value) {
    saved_.emplace_back(name, platform::get_env(name));
    if (value) platform::set_env(name, *value);
    else platform::unset_env(name);
  }
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) platform::set_env(it->first, *it->second);
      else platform::unset_env(it->first);
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace orv::test
