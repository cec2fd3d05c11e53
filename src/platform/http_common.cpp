// The parts of the HTTP client that are the same on every system.
#include <algorithm>
#include <charconv>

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
  // The announced length (of the packed body, when it is packed) saves regrowing.
  if (auto length = header("content-length")) {
    std::uint64_t n = 0;
    if (std::from_chars(length->data(), length->data() + length->size(), n).ec == std::errc())
      body.reserve(static_cast<std::size_t>(std::min({n, limit, std::uint64_t{64} << 20})));
  }
  bool over = false;
  MaybeError failed = read_each([&](std::span<const char> piece) {
    if (piece.size() > limit - body.size()) {
      over = true;
      return false;
    }
    body.append(piece.data(), piece.size());
    return true;
  });
  if (over) return err(body_limit_text(limit));
  if (failed) return err(*failed);
  return body;
}

}  // namespace orv::platform
