#pragma once
// What the curl and WinHTTP clients share: header parsing and lookup, the redirect
// statuses and the texts of their failures.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http.h"

namespace orv::platform {

// A header name or value without the blanks and line ends around it.
std::string trim_header(std::string_view text);
// The last header of that name (compared ignoring ASCII case), as servers mean repeats.
std::optional<std::string> find_header(const std::vector<HttpHeader>& headers, std::string_view name);
bool is_redirect_status(int status);
// "http status: 404", for clients that treat statuses of 400 and above as errors.
std::string status_error_text(int status);
// "timeout: global" when the whole-call bound ran out, else "timeout: connect".
std::string timeout_text(bool global);
// The stall limit in whole seconds, at least 1: the unit libcurl's low-speed limit takes.
long stall_seconds(std::chrono::milliseconds limit);

}  // namespace orv::platform
