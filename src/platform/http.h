#pragma once
// The HTTP(S) client: libcurl on Linux, WinHTTP on Windows.
//
// Failures are finished texts; the ones a player can meet are fixed here for both
// back ends: "http status: {}", "timeout: connect", "timeout: global", stall_text(),
// "host not found", "connection failed", "io: {}", "too many redirects", "tls: {}",
// "invalid address: {}", insecure_redirect_text().
//
// Redirects (301, 302, 303, 307 and 308) are followed by the clients themselves, by one
// rule: at most max_redirects of them; never from https to plain http (the request fails
// with insecure_redirect_text()); a POST keeps its method and body (307, 308), and a POST
// answered with 301, 302 or 303, which would go on as a GET without its body, is not
// followed: that redirect is the answer.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace orv::platform {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpProxy {
  std::string url;       // "http://host:port" (a missing scheme means http)
  std::string no_proxy;  // comma-separated host list as NO_PROXY gives it; may be empty
};

struct HttpSettings {
  // Bounds only the opening of the connection.
  std::optional<std::chrono::milliseconds> connect_timeout;
  // Bounds the whole exchange, from sending the request to the last byte read.
  std::optional<std::chrono::milliseconds> global_timeout;
  // Ends a transfer that stalls once connected: fewer than one byte per second over this
  // long (whole seconds; libcurl's low-speed limit, WinHTTP's receive time-out).
  std::optional<std::chrono::milliseconds> stall_timeout;
  // Answers of status 400 and above end the request with "http status: {}"; their body
  // is not read. So does a POST's redirect that is not followed (its body was not
  // delivered). When false they are returned like any other answer.
  bool status_errors = true;
  // None: the client library's own default.
  std::optional<std::string> user_agent;
  std::optional<HttpProxy> proxy;  // none: direct connections
  int max_redirects = 10;
  // Root certificates (PEM) that libcurl trusts in place of its own list: the tests' own
  // authority. WinHTTP always takes the system's store, where such a test puts its own.
  std::optional<std::string> ca_pem;
};

// "the response body is larger than request limit: {}"
std::string body_limit_text(std::uint64_t limit);
// "timeout: stalled (less than 1 byte per second for {} s)"
std::string stall_text(std::chrono::milliseconds limit);
// "redirect from https to http refused"
std::string insecure_redirect_text();

// An answer whose status and headers have arrived; the body streams through read().
class HttpResponse {
 public:
  struct Impl;
  // Each system's: ends the transfer and frees what it holds.
  struct ImplDeleter {
    void operator()(Impl* impl) const;
  };
  explicit HttpResponse(std::unique_ptr<Impl> impl);
  HttpResponse(HttpResponse&&) noexcept;
  HttpResponse& operator=(HttpResponse&&) noexcept;
  ~HttpResponse();

  int status() const;
  // The value of the last header of that name (ASCII case ignored) of the final answer.
  std::optional<std::string> header(std::string_view name) const;

  // Reads up to buffer.size() bytes of the (unpacked) body; 0 at its end.
  Result<std::size_t> read(std::span<char> buffer);
  // The whole rest of the body, refused with body_limit_text() when longer than `limit`.
  Result<std::string> read_all(std::uint64_t limit);
  // Hands the rest of the (unpacked) body to `piece` as the client receives it, with no
  // copy in between; a piece is valid during its call only. `piece` returns false to end
  // the transfer there (keeping its own reason). The error is the client's.
  MaybeError read_each(const std::function<bool(std::span<const char>)>& piece);

 private:
  std::unique_ptr<Impl, ImplDeleter> impl_;
};

// One client per operation; never shared between threads.
class HttpClient {
 public:
  struct Impl;
  explicit HttpClient(HttpSettings settings);
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  const HttpSettings& settings() const;

  // Blocks until the answer's status and headers are in (or the request failed).
  Result<HttpResponse> get(const std::string& url, const std::vector<HttpHeader>& headers = {});
  Result<HttpResponse> post(const std::string& url, std::string body, const std::vector<HttpHeader>& headers);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace orv::platform
