// The parts of the HTTP client that are the same on every system.
#include <array>

#include "platform/http_common.h"

#include "base/text.h"

namespace orv::platform {

std::string trim_header(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return std::string(s);
}

std::optional<std::string> find_header(const std::vector<HttpHeader>& headers, std::string_view name) {
  std::optional<std::string> found;
  for (const auto& h : headers)
    if (ascii_iequals(h.name, name)) found = h.value;
  return found;
}

bool is_redirect_status(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string status_error_text(int status) { return "http status: " + std::to_string(status); }

std::string timeout_text(bool global) { return global ? "timeout: global" : "timeout: connect"; }

std::string body_limit_text(std::uint64_t limit) {
  return "the response body is larger than request limit: " + std::to_string(limit);
}

std::string stall_text(std::chrono::milliseconds limit) {
  return "timeout: stalled (less than 1 byte per second for " + std::to_string(stall_seconds(limit)) + " s)";
}

long stall_seconds(std::chrono::milliseconds limit) {
  auto ms = limit.count();
  return ms <= 0 ? 1L : static_cast<long>((ms + 999) / 1000);
}

Result<std::string> HttpResponse::read_all(std::uint64_t limit) {
  std::string body;
  std::array<char, 65536> buffer;
  for (;;) {
    auto got = read(buffer);
    if (!got) return err(got.error());
    if (*got == 0) break;
    if (body.size() + *got > limit) return err(body_limit_text(limit));
    body.append(buffer.data(), *got);
  }
  return body;
}

}  // namespace orv::platform
