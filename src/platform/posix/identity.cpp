#include "platform/identity.h"

#include <climits>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "platform/env.h"

namespace orv::platform {

SystemNames system_names() {
  SystemNames names;
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0) found = nullptr;
  if (auto home = get_env("HOME"); home && !home->empty()) names.homes.emplace_back(*home);
  else if (found && found->pw_dir && *found->pw_dir) names.homes.emplace_back(found->pw_dir);
  if (found && found->pw_name && *found->pw_name) names.users.emplace_back(found->pw_name);
  char host[HOST_NAME_MAX + 1] = {};
  if (::gethostname(host, sizeof host - 1) == 0 && *host) {
    const std::string name(host);
    names.computers.push_back(name);
    if (const auto dot = name.find('.'); dot != std::string::npos && dot > 0)
      names.computers.push_back(name.substr(0, dot));
  }
  return names;
}

std::vector<std::string> code_page_forms(std::string_view) { return {}; }

}  // namespace orv::platform
