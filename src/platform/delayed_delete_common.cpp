#include "platform/delayed_delete.h"

namespace orv::platform {

std::string delayed_delete_command_line(const std::vector<std::string>& files, int pause_seconds) {
  std::string line = "/V:OFF /C \"ping -n " + std::to_string(pause_seconds + 1) + " 127.0.0.1 >nul";
  for (const std::string& file : files) {
    line += " & del /f /q \"";
    for (char c : file) {
      if (c == '%')
        line += "\"^%\"";
      else
        line += c;
    }
    line += "\" 2>nul";
  }
  line += "\"";
  return line;
}

}  // namespace orv::platform
