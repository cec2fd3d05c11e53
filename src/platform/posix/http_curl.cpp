// The HTTP client over libcurl. A request runs on its own multi handle so the body can
// be pulled a piece at a time: the write callback fills a small buffer and pauses the
// transfer when the reader falls behind, which keeps memory bounded for large downloads.
// read_each() hands curl's own pieces straight to the caller instead.
//
// curl neither unpacks gzip nor follows redirects here: a paused transfer keeps the rest of
// the block it was unpacking, and one block of packed zeros fills curl's 64 MiB pause
// buffer; and the rule for redirects is the one both clients share (http_common.h).
//
// libcurl is loaded when the first request is sent, not linked: its chain of libraries
// (TLS, HTTP/2, SSH, LDAP, Kerberos, IDN and more) would otherwise be mapped and
// relocated at the start of every run, the one-shot modes that never go online included.
#include <algorithm>
#include <cstring>
#include <mutex>

#include <curl/curl.h>
#include <dlfcn.h>

#include "base/ascii.h"
#include "platform/http_common.h"

namespace orv::platform {

namespace {

constexpr std::size_t PAUSE_AT = 1 << 20;
// The pieces an unpacked body goes to read_each() in.
constexpr std::size_t UNPACKED_PIECE = 256 * 1024;
// curl's receive buffer: larger pieces mean fewer calls per byte on a fast link.
constexpr long RECEIVE_BUFFER = 256 * 1024;

// The libcurl functions the client calls, found in the shared library once.
struct CurlApi {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_pause) easy_pause;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_url) url;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_url_strerror) url_strerror;
  decltype(&::curl_free) free;
};

template <class F>
bool find(void* lib, const char* name, F& out) {
  out = reinterpret_cast<F>(::dlsym(lib, name));
  return out != nullptr;
}

// The loaded library, or the reason it could not be loaded.
const CurlApi* curl_api(std::string& why) {
  static CurlApi api;
  static std::string failure;
  static std::once_flag once;
  std::call_once(once, [] {
    void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* e = ::dlerror();
      failure = "io: libcurl could not be loaded: " + std::string(e ? e : "libcurl.so.4");
      return;
    }
    CurlApi a{};
    bool ok = find(lib, "curl_global_init", a.global_init) && find(lib, "curl_easy_init", a.easy_init) &&
              find(lib, "curl_easy_setopt", a.easy_setopt) && find(lib, "curl_easy_getinfo", a.easy_getinfo) &&
              find(lib, "curl_easy_cleanup", a.easy_cleanup) && find(lib, "curl_easy_pause", a.easy_pause) &&
              find(lib, "curl_easy_strerror", a.easy_strerror) && find(lib, "curl_multi_init", a.multi_init) &&
              find(lib, "curl_multi_add_handle", a.multi_add_handle) &&
              find(lib, "curl_multi_remove_handle", a.multi_remove_handle) &&
              find(lib, "curl_multi_perform", a.multi_perform) && find(lib, "curl_multi_poll", a.multi_poll) &&
              find(lib, "curl_multi_info_read", a.multi_info_read) &&
              find(lib, "curl_multi_cleanup", a.multi_cleanup) && find(lib, "curl_slist_append", a.slist_append) &&
              find(lib, "curl_slist_free_all", a.slist_free_all) && find(lib, "curl_url", a.url) &&
              find(lib, "curl_url_set", a.url_set) && find(lib, "curl_url_get", a.url_get) &&
              find(lib, "curl_url_cleanup", a.url_cleanup) && find(lib, "curl_url_strerror", a.url_strerror) &&
              find(lib, "curl_free", a.free);
    if (!ok) {
      failure = "io: libcurl.so.4 lacks curl_url or curl_multi_poll (it is older than 7.66)";
      return;
    }
    a.global_init(CURL_GLOBAL_DEFAULT);
    api = a;
  });
  why = failure;
  return failure.empty() ? &api : nullptr;
}

}  // namespace

struct HttpResponse::Impl {
  const CurlApi* api = nullptr;
  HttpSettings settings;
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  std::string post_body;
  bool post = false;
  char errbuf[CURL_ERROR_SIZE] = {};
  std::chrono::steady_clock::time_point started;

  std::string url;          // the address asked now (a redirect's target after the first)
  std::string next_url;     // a redirect's target to ask next
  bool unfollowed = false;  // the answer is a POST's redirect that was not followed
  std::string failure;      // our own reason for ending the transfer

  std::string buffer;  // the body as received (packed, when it is)
  std::size_t buffer_pos = 0;
  bool paused = false;
  bool done = false;
  CURLcode result = CURLE_OK;
  // While read_each() runs: where the pieces go, and whether it asked to stop.
  const std::function<bool(std::span<const char>)>* sink = nullptr;
  bool stopped = false;
  bool reading = false;              // the caller has begun to read the body
  std::unique_ptr<GzipStream> gzip;  // a packed body's unpacking
  std::vector<char> unpacked;

  // Headers of the answer being received, and of the final one once it is known.
  int status = 0;
  std::optional<std::string> location;
  std::vector<HttpHeader> current;
  std::vector<HttpHeader> final_headers;
  bool headers_done = false;

  ~Impl() {
    if (easy) {
      if (multi) api->multi_remove_handle(multi, easy);
      api->easy_cleanup(easy);
    }
    if (multi) api->multi_cleanup(multi);
    if (header_list) api->slist_free_all(header_list);
  }

  // Asks `target` with the transfer's settings, after the answer before it (if any) is dropped.
  void begin(std::string target) {
    api->multi_remove_handle(multi, easy);
    url = std::move(target);
    next_url.clear();
    api->easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (settings.global_timeout) {
      // The bound is of the whole call, redirects included.
      auto left = *settings.global_timeout -
                  std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      api->easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, left.count())));
    }
    status = 0;
    location.reset();
    current.clear();
    headers_done = done = false;
    result = CURLE_OK;
    errbuf[0] = '\0';
    api->multi_add_handle(multi, easy);
  }

  // At the end of a redirect's headers: whether the transfer ends here because the
  // redirect is followed or refused (next_url or failure says which).
  bool leaves_redirect() {
    if (settings.max_redirects <= 0 || !is_redirect_status(status) || !location) return false;
    // The Location resolved against the address asked, as curl itself would.
    std::string to;
    if (CURLU* u = api->url()) {
      char* text = nullptr;
      const unsigned int flags = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE;
      if (api->url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
          api->url_set(u, CURLUPART_URL, location->c_str(), flags) == CURLUE_OK &&
          api->url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK && text)
        to = text;
      api->free(text);
      api->url_cleanup(u);
    }
    if (to.empty()) {
      failure = "invalid address: the redirect's target " + *location;
      return true;
    }
    switch (redirect_step(post, status, url, to)) {
      case RedirectStep::follow: next_url = std::move(to); return true;
      case RedirectStep::refuse: failure = insecure_redirect_text(); return true;
      case RedirectStep::answer: unfollowed = true; return false;
    }
    return false;
  }

  static std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
    auto* self = static_cast<Impl*>(user);
    std::string_view line(data, size * n);
    if (line.starts_with("HTTP/")) {
      self->current.clear();
      self->location.reset();
      auto sp = line.find(' ');
      self->status = sp == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(sp + 1, 3)).c_str());
    } else if (line == "\r\n" || line == "\n") {
      // Informational answers come before the real one; a chunked body's trailers after it.
      if ((self->status >= 100 && self->status < 200) || self->headers_done) return size * n;
      if (self->leaves_redirect()) return 0;  // ends this transfer; send() goes on or fails
      self->final_headers = self->current;
      self->headers_done = true;
      if (is_gzip(self->final_headers)) self->gzip = std::make_unique<GzipStream>();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      HttpHeader h{trim_header(line.substr(0, colon)), trim_header(line.substr(colon + 1))};
      if (ascii_iequals(h.name, "location") && !h.value.empty()) self->location = h.value;
      self->current.push_back(std::move(h));
    }
    return size * n;
  }

  // Hands body bytes as received to the sink, unpacked when the body is packed; false ends
  // the transfer (stopped, or failure says why).
  bool deliver(std::span<const char> raw) {
    if (!gzip) {
      if ((*sink)(raw)) return true;
      stopped = true;
      return false;
    }
    if (unpacked.empty()) unpacked.resize(UNPACKED_PIECE);
    while (!raw.empty() && !gzip->ended()) {
      auto n = gzip->unpack(raw, unpacked);
      if (!n) {
        failure = n.error();
        return false;
      }
      if (*n > 0 && !(*sink)(std::span<const char>(unpacked.data(), *n))) {
        stopped = true;
        return false;
      }
    }
    return true;
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
    auto* self = static_cast<Impl*>(user);
    self->headers_done = true;
    if (self->sink) return self->deliver(std::span<const char>(data, size * n)) ? size * n : 0;
    // Until the body is asked for, curl keeps it: the first piece is held, not copied.
    if (!self->reading || self->buffer.size() - self->buffer_pos >= PAUSE_AT) {
      self->paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    if (self->buffer_pos == self->buffer.size()) {
      self->buffer.clear();
      self->buffer_pos = 0;
    }
    self->buffer.append(data, size * n);
    return size * n;
  }

  // How the body ended: cleanly, or the reason it did not.
  MaybeError finish() const {
    if (!failure.empty()) return failure;
    if (result != CURLE_OK) return error_text();
    if (gzip && !gzip->ended()) return GzipStream::ended_early_text();
    return std::nullopt;
  }

  // One step of the transfer: lets curl work, then waits briefly for the network.
  void step() {
    int running = 0;
    std::size_t before = buffer.size() - buffer_pos;
    api->multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = api->multi_info_read(multi, &left)) {
      if (msg->msg == CURLMSG_DONE) {
        done = true;
        result = msg->data.result;
      }
    }
    // Wait for the network only when this round brought nothing: after a pause curl can
    // hold data of its own that no socket event announces. A transfer that this round paused
    // waits for its reader, not for the network: curl would not watch its socket, and the
    // wait would last the whole 100 ms.
    bool progressed = buffer.size() - buffer_pos != before;
    if (!done && running && !progressed && !paused) api->multi_poll(multi, nullptr, 0, 100, nullptr);
  }

  std::string error_text() const {
    if (!failure.empty()) return failure;
    std::string detail = errbuf[0] ? std::string(errbuf) : std::string(api->easy_strerror(result));
    switch (result) {
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY: return "host not found";
      case CURLE_COULDNT_CONNECT: return "connection failed";
      case CURLE_OPERATION_TIMEDOUT: {
        // curl names all three limits alike; which one ran out follows from the clock
        // and from whether the connection had opened.
        auto elapsed = std::chrono::steady_clock::now() - started;
        if (settings.global_timeout && elapsed + std::chrono::milliseconds(50) >= *settings.global_timeout)
          return timeout_text(true);
        curl_off_t connected_at = 0;
        api->easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected_at);
        if (settings.stall_timeout && connected_at > 0) return stall_text(*settings.stall_timeout);
        return timeout_text(settings.global_timeout && !settings.connect_timeout);
      }
      case CURLE_TOO_MANY_REDIRECTS: return "too many redirects";
      case CURLE_URL_MALFORMAT:
      case CURLE_UNSUPPORTED_PROTOCOL: return "invalid address: " + detail;
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CIPHER:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_ISSUER_ERROR: return "tls: " + detail;
      default: return "io: " + detail;
    }
  }
};

HttpResponse::HttpResponse(std::unique_ptr<Impl> impl) : impl_(impl.release()) {}
void HttpResponse::ImplDeleter::operator()(Impl* impl) const { delete impl; }

int HttpResponse::status() const { return impl_->status; }

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  return find_header(impl_->final_headers, name);
}

Result<std::size_t> HttpResponse::read(std::span<char> out) {
  Impl& s = *impl_;
  s.reading = true;
  if (out.empty()) return std::size_t{0};
  for (;;) {
    if (s.buffer_pos < s.buffer.size()) {
      std::span<const char> held(s.buffer.data() + s.buffer_pos, s.buffer.size() - s.buffer_pos);
      if (!s.gzip) {
        std::size_t n = std::min(out.size(), held.size());
        std::memcpy(out.data(), held.data(), n);
        s.buffer_pos += n;
        return n;
      }
      auto n = s.gzip->unpack(held, out);
      s.buffer_pos = s.buffer.size() - held.size();
      if (!n || *n > 0) return n;
      if (s.gzip->ended()) return std::size_t{0};
      continue;
    }
    if (s.gzip && s.gzip->ended()) return std::size_t{0};
    if (s.done) {
      if (auto e = s.finish()) return err(*e);
      return std::size_t{0};
    }
    if (s.paused) {
      s.paused = false;
      s.api->easy_pause(s.easy, CURLPAUSE_CONT);  // may deliver the held piece right away
      continue;
    }
    s.step();
  }
}

MaybeError HttpResponse::read_each(const std::function<bool(std::span<const char>)>& piece) {
  Impl& s = *impl_;
  s.reading = true;
  s.sink = &piece;
  // What arrived before this call first, then curl's own pieces as they come.
  if (s.buffer_pos < s.buffer.size()) {
    std::span<const char> held(s.buffer.data() + s.buffer_pos, s.buffer.size() - s.buffer_pos);
    s.buffer_pos = s.buffer.size();
    if (!s.deliver(held)) s.done = true;
  }
  if (s.paused && !s.done) {
    s.paused = false;
    s.api->easy_pause(s.easy, CURLPAUSE_CONT);
  }
  while (!s.done && !s.stopped) s.step();
  s.sink = nullptr;
  if (s.stopped) return std::nullopt;
  return s.finish();
}

struct CurlClient final : HttpClient::Impl {
  // Only absolute http(s) addresses: left alone, curl would guess a scheme for
  // "host/path" and go looking for a host of that name.
  static MaybeError address_error(const CurlApi* api, const std::string& url) {
    CURLU* u = api->url();
    if (!u) return std::nullopt;
    CURLUcode rc = api->url_set(u, CURLUPART_URL, url.c_str(), 0);
    char* scheme = nullptr;
    if (rc == CURLUE_OK) rc = api->url_get(u, CURLUPART_SCHEME, &scheme, 0);
    std::string s = scheme ? scheme : "";
    api->free(scheme);
    api->url_cleanup(u);
    if (rc != CURLUE_OK) return "invalid address: " + std::string(api->url_strerror(rc));
    if (s != "http" && s != "https") return std::string("invalid address: only http and https addresses are supported");
    return std::nullopt;
  }

  Result<HttpResponse> send(const std::string& url, std::optional<std::string> post,
                            const std::vector<HttpHeader>& headers) override {
    std::string unavailable;
    const CurlApi* api = curl_api(unavailable);
    if (!api) return err(unavailable);
    if (auto bad = address_error(api, url)) return err(*bad);
    auto r = std::make_unique<HttpResponse::Impl>();
    r->api = api;
    r->settings = settings;
    r->easy = api->easy_init();
    r->multi = api->multi_init();
    if (!r->easy || !r->multi) return err(std::string("io: could not start an HTTP transfer"));
    CURL* e = r->easy;
    api->easy_setopt(e, CURLOPT_ERRORBUFFER, r->errbuf);
    api->easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Only web addresses: a manifest entry must not turn a download into a local file read.
    api->easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    api->easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    api->easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    api->easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    api->easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (settings.ca_pem) {
      curl_blob roots{settings.ca_pem->data(), settings.ca_pem->size(), CURL_BLOB_COPY};
      api->easy_setopt(e, CURLOPT_CAINFO_BLOB, &roots);
    }
    api->easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    api->easy_setopt(e, CURLOPT_BUFFERSIZE, RECEIVE_BUFFER);
    // Empty texts switch off curl's own reading of the proxy variables: the caller decides.
    api->easy_setopt(e, CURLOPT_PROXY, settings.proxy ? settings.proxy->url.c_str() : "");
    api->easy_setopt(e, CURLOPT_NOPROXY, settings.proxy ? settings.proxy->no_proxy.c_str() : "");
    if (settings.connect_timeout)
      api->easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout->count()));
    if (settings.stall_timeout) {
      api->easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
      api->easy_setopt(e, CURLOPT_LOW_SPEED_TIME, stall_seconds(*settings.stall_timeout));
    }
    if (settings.user_agent) api->easy_setopt(e, CURLOPT_USERAGENT, settings.user_agent->c_str());

    r->header_list = api->slist_append(r->header_list, "Accept-Encoding: gzip");
    for (const auto& h : headers) r->header_list = api->slist_append(r->header_list, (h.name + ": " + h.value).c_str());
    if (post) {
      // The server answers at once; waiting for "100 Continue" only adds a second.
      r->header_list = api->slist_append(r->header_list, "Expect:");
      r->post = true;
      r->post_body = std::move(*post);
      api->easy_setopt(e, CURLOPT_POST, 1L);
      api->easy_setopt(e, CURLOPT_POSTFIELDS, r->post_body.data());
      api->easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r->post_body.size()));
    }
    api->easy_setopt(e, CURLOPT_HTTPHEADER, r->header_list);

    api->easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpResponse::Impl::on_header);
    api->easy_setopt(e, CURLOPT_HEADERDATA, r.get());
    api->easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpResponse::Impl::on_body);
    api->easy_setopt(e, CURLOPT_WRITEDATA, r.get());

    r->started = std::chrono::steady_clock::now();
    std::string target = url;
    for (int redirects = 0;; ++redirects) {
      r->begin(std::move(target));
      while (!r->headers_done && !r->done) r->step();
      if (r->next_url.empty()) break;
      if (redirects >= settings.max_redirects) return err(std::string("too many redirects"));
      target = std::move(r->next_url);
      if (auto bad = address_error(api, target)) return err(*bad);
    }
    // A failure after the headers surfaces from read(), once the bytes before it are taken.
    if (!r->headers_done && (r->result != CURLE_OK || !r->failure.empty())) return err(r->error_text());
    if (settings.status_errors && (r->status >= 400 || r->unfollowed)) return err(status_error_text(r->status));
    return HttpResponse(std::move(r));
  }
};

std::unique_ptr<HttpClient::Impl> new_system_client() { return std::make_unique<CurlClient>(); }

}  // namespace orv::platform
