#pragma once
// What the curl and WinHTTP clients share: header parsing and lookup, the rule for
// redirects, the unpacking of gzip bodies and the texts of their failures.
#include <chrono>
#include <memory>
#include <optional>
#include <span>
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

// What a client does with an answer of a redirect status that names a Location.
enum class RedirectStep {
  follow,  // ask the new address (the same method, and a POST's body again)
  answer,  // not followed: the redirect is the answer
  refuse,  // not followed: the request fails with insecure_redirect_text()
};
// `post`: the request carries a body; `from`: the address that answered; `to`: the
// Location resolved against it. Neither counts the redirects.
RedirectStep redirect_step(bool post, int status, std::string_view from, std::string_view to);

// Whether an answer's Content-Encoding is gzip (the one packing both clients ask for).
bool is_gzip(const std::vector<HttpHeader>& headers);

// What each system's client does; HttpClient forwards to it.
struct HttpClient::Impl {
  virtual ~Impl() = default;
  virtual Result<HttpResponse> send(const std::string& url, std::optional<std::string> post,
                                    const std::vector<HttpHeader>& headers) = 0;
  HttpSettings settings;
};

// The system's client: libcurl on POSIX, WinHTTP on Windows.
std::unique_ptr<HttpClient::Impl> new_system_client();

// A gzip body unpacked as it arrives. Both clients ask for gzip and unpack it here, not in
// the system's library: what waits in memory is then the packed bytes, and each reader
// takes the unpacked body in pieces of its own size (libcurl unpacks a whole received block
// at once, and a block of zeros grows a thousandfold).
class GzipStream {
 public:
  GzipStream();
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Unpacks from the front of `in` into `out` and drops from `in` what it used; gives the
  // bytes written, which can be 0 while a header is taken in, and is 0 once `in` is used up
  // or the stream has ended (the bytes after its end stay in `in`).
  Result<std::size_t> unpack(std::span<const char>& in, std::span<char> out);
  bool ended() const;
  // "io: the compressed body ended early", for a body that ends before its stream does.
  static std::string ended_early_text();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
// "http status: 404", for clients that treat statuses of 400 and above as errors.
std::string status_error_text(int status);
// "timeout: global" when the whole-call bound ran out, else "timeout: connect".
std::string timeout_text(bool global);
// The stall limit in whole seconds, at least 1: the unit libcurl's low-speed limit takes.
long stall_seconds(std::chrono::milliseconds limit);

}  // namespace orv::platform
