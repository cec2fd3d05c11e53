#include "platform/delayed_delete.h"

namespace orv::platform {

namespace {
std::string variable_name(std::size_t n) { return "ORVANDEL_DELETE_" + std::to_string(n); }
}  // namespace

std::string delayed_delete_command_line(std::size_t file_count, int pause_seconds) {
  std::string line = "/D /V:OFF /C \"\"%ORVANDEL_PING%\" -n " + std::to_string(pause_seconds + 1) + " 127.0.0.1 >nul";
  for (std::size_t n = 1; n <= file_count; ++n) line += " & del /f /q \"%" + variable_name(n) + "%\" 2>nul";
  line += "\"";
  return line;
}

std::vector<std::pair<std::string, std::string>> delayed_delete_variables(const std::string& ping,
                                                                          const std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> out{{"ORVANDEL_PING", ping}};
  for (std::size_t i = 0; i < names.size(); ++i) out.emplace_back(variable_name(i + 1), names[i]);
  return out;
}

}  // namespace orv::platform
