#pragma once
// The names the system gives the person at the computer and the computer itself, beyond the
// environment's USERPROFILE, USERNAME and COMPUTERNAME: what the scrubber removes with them.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orv::platform {

struct SystemNames {
  // Linux: $HOME (the account's home when it is not set). Windows under Wine (Proton): the
  // Unix home as Wine shows it, Z:\home\<name>.
  std::vector<std::filesystem::path> homes;
  // Linux: the login name of the account. Windows under Wine: the Unix login name.
  std::vector<std::string> users;
  // Linux: the host name (and its first label when it has a domain). Windows: the DNS host
  // name, which goes on past the 15 characters of the computer name.
  std::vector<std::string> computers;
};
SystemNames system_names();

// The text (UTF-8) in the system's ANSI code page as typed, upper-cased and lower-cased, each
// once; a form the code page cannot write whole is left out. None on Linux, which has no
// such code page.
std::vector<std::string> code_page_forms(std::string_view text);

}  // namespace orv::platform
