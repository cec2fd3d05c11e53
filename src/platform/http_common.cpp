// The parts of the HTTP client that are the same on every system.
#include <array>

#include "platform/http.h"

namespace orv::platform {

std::string body_limit_text(std::uint64_t limit) {
  return "the response body is larger than request limit: " + std::to_string(limit);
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
