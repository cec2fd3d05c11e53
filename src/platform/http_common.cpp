// The parts of the HTTP client that are the same on every system.
#include "platform/http_common.h"

#include <algorithm>
#include <charconv>

#include <zlib.h>

#include "base/ascii.h"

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

namespace {

// The scheme of an absolute address, in lower case ("" for a relative one).
std::string scheme_of(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || url.substr(0, colon).find_first_of("/?#") != std::string_view::npos) return {};
  return ascii_lower(url.substr(0, colon));
}

}  // namespace

RedirectStep redirect_step(bool post, int status, std::string_view from, std::string_view to) {
  // The usual following of these repeats a POST as a GET without its body: an upload
  // would never arrive, while its final answer looked like success.
  if (post && (status == 301 || status == 302 || status == 303)) return RedirectStep::answer;
  // The manifest's digests guard the files, but nothing guards the manifest itself once
  // it travels in the clear.
  if (scheme_of(from) == "https" && scheme_of(to) == "http") return RedirectStep::refuse;
  return RedirectStep::follow;
}

std::string insecure_redirect_text() { return "redirect from https to http refused"; }

bool is_gzip(const std::vector<HttpHeader>& headers) {
  auto encoding = find_header(headers, "content-encoding");
  return encoding && ascii_iequals(*encoding, "gzip");
}

struct GzipStream::State {
  z_stream z{};
  bool ready = false;
  bool ended = false;
};

GzipStream::GzipStream() : state_(std::make_unique<State>()) {
  state_->ready = inflateInit2(&state_->z, 16 + MAX_WBITS) == Z_OK;
}

GzipStream::~GzipStream() {
  if (state_->ready) inflateEnd(&state_->z);
}

bool GzipStream::ended() const { return state_->ended; }

std::string GzipStream::ended_early_text() { return "io: the compressed body ended early"; }

Result<std::size_t> GzipStream::unpack(std::span<const char>& in, std::span<char> out) {
  State& s = *state_;
  if (!s.ready) return err(std::string("io: could not unpack the body"));
  if (s.ended || in.empty() || out.empty()) return std::size_t{0};
  // zlib counts in 32 bits.
  constexpr std::size_t MOST = std::size_t{1} << 30;
  const auto in_size = static_cast<uInt>(std::min(in.size(), MOST));
  const auto out_size = static_cast<uInt>(std::min(out.size(), MOST));
  s.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  s.z.avail_in = in_size;
  s.z.next_out = reinterpret_cast<Bytef*>(out.data());
  s.z.avail_out = out_size;
  const int rc = inflate(&s.z, Z_NO_FLUSH);
  const std::size_t used = in_size - s.z.avail_in;
  const std::size_t produced = out_size - s.z.avail_out;
  in = in.subspan(used);
  if (rc == Z_STREAM_END) s.ended = true;
  // With input and room to spare, zlib always moves on unless the data is wrong.
  else if ((rc != Z_OK && rc != Z_BUF_ERROR) || (used == 0 && produced == 0))
    return err(std::string("io: the compressed body is damaged"));
  return produced;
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

HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

HttpClient::HttpClient(HttpSettings settings) : impl_(new_system_client()) { impl_->settings = std::move(settings); }
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

const HttpSettings& HttpClient::settings() const { return impl_->settings; }

Result<HttpResponse> HttpClient::get(const std::string& url, const std::vector<HttpHeader>& headers) {
  return impl_->send(url, std::nullopt, headers);
}

Result<HttpResponse> HttpClient::post(const std::string& url, std::string body,
                                      const std::vector<HttpHeader>& headers) {
  return impl_->send(url, std::move(body), headers);
}

}  // namespace orv::platform
