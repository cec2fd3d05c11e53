#include "game/me3_output.h"

#include <vector>

#include "base/ascii.h"
#include "core/display_text.h"

namespace orv {

namespace {

std::string_view drop_repeated(std::string_view s, std::string_view prefix) {
  while (s.substr(0, prefix.size()) == prefix) s.remove_prefix(prefix.size());
  return s;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::vector<std::string> clean_lines(std::string_view output) {
  std::string text = strip_ansi(output);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = ascii_trim(std::string_view(text).substr(start, end - start));
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::optional<std::string> parse_me3_error(std::string_view output) {
  const auto lines = clean_lines(output);
  for (std::size_t i = lines.size(); i-- > 0;) {
    const std::string& line = lines[i];
    if (line != "Error:" && !starts_with(line, "Error: ")) continue;
    std::string message = ascii_trim(drop_repeated(line, "Error:"));
    if (!message.empty()) return message;
    if (i + 1 < lines.size()) {
      std::string_view next = lines[i + 1];
      while (!next.empty() && next.front() >= '0' && next.front() <= '9') next.remove_prefix(1);
      while (!next.empty() && next.front() == ':') next.remove_prefix(1);
      return ascii_trim(next);
    }
    break;  // a bare "Error:" as the last line: this rule finds nothing
  }
  for (std::size_t i = lines.size(); i-- > 0;) {
    const std::string& line = lines[i];
    if (!starts_with(line, "ERROR") && line.find(" ERROR ") == std::string::npos) continue;
    if (auto at = line.find("error="); at != std::string::npos) {
      const std::string value = ascii_trim(std::string_view(line).substr(at + 6));
      std::size_t b = 0, e = value.size();
      while (b < e && value[b] == '"') ++b;
      while (e > b && value[e - 1] == '"') --e;
      return value.substr(b, e - b);
    }
    return ascii_trim(drop_repeated(line, "ERROR"));
  }
  return std::nullopt;
}

Me3ExitNote me3_exit_note(std::string_view output, std::optional<std::uint32_t> exit_code) {
  auto message = parse_me3_error(output);
  if ((message && message->find("Steam is required") != std::string::npos) ||
      strip_ansi(output).find("Steam is required") != std::string::npos)
    return {true, "The game didn't start: Steam must be running, with you logged in."};
  std::string base = "Mod Engine 3 closed before the game started";
  if (exit_code && *exit_code != 0) base += " (exit code " + std::to_string(*exit_code) + ")";
  if (message) return {false, base + ": " + *message};
  auto lines = clean_lines(output);
  if (!lines.empty()) return {false, base + ". Its last line: " + lines.back()};
  return {false, base + ". Press Send logs in Tools so Brannoc can see why."};
}

}  // namespace orv
