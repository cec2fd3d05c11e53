#include "core/http_client.h"

#include <algorithm>
#include <optional>

#include "build_config.h"
#include "platform/env.h"

namespace orv {

std::string launcher_user_agent() { return std::string("orvandel-launcher/") + ORVANDEL_VERSION; }

std::optional<platform::HttpProxy> proxy_from_environment() {
  auto first_set = [](std::initializer_list<const char*> names) -> std::optional<std::string> {
    for (const char* name : names) {
      auto value = platform::get_env(name);
      if (value && !value->empty()) return value;
    }
    return std::nullopt;
  };
  auto url = first_set({"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"});
  if (!url) return std::nullopt;
  return platform::HttpProxy{*url, first_set({"NO_PROXY", "no_proxy"}).value_or("")};
}

platform::HttpSettings with_user_agent(platform::HttpSettings settings) {
  settings.user_agent = launcher_user_agent();
  return settings;
}

platform::HttpSettings client_settings(RequestKind kind) {
  using namespace std::chrono_literals;
  platform::HttpSettings s;
  s.proxy = proxy_from_environment();
  s.max_redirects = 10;
  switch (kind) {
    case RequestKind::ManifestFetch:
    case RequestKind::Download:
      s.connect_timeout = 10s;
      // Nothing else bounds these transfers, so a server that stops sending ends them.
      s.stall_timeout = 60s;
      s.status_errors = true;
      return with_user_agent(std::move(s));
    case RequestKind::LogsUpload:
    case RequestKind::CrashUpload:
      s.global_timeout = 60s;
      s.status_errors = false;
      return with_user_agent(std::move(s));
    case RequestKind::BugReport:
      s.global_timeout = 1200s;
      s.status_errors = false;
      return with_user_agent(std::move(s));
    case RequestKind::ServerStatus:
      s.global_timeout = 8s;
      s.status_errors = false;
      return s;  // the client library's own User-Agent
  }
  return s;
}

platform::HttpClient make_http_client(RequestKind kind) { return platform::HttpClient(client_settings(kind)); }

platform::HttpClient http_agent() { return make_http_client(RequestKind::Download); }

std::vector<platform::HttpHeader> upload_headers() {
  return {{"Content-Type", "application/zip"}, {"X-Orvandel-Launcher", ORVANDEL_VERSION}};
}

namespace {

// The five parts of a URI reference (RFC 3986, appendix B); a part that is absent is
// told apart from an empty one.
struct UriParts {
  std::optional<std::string_view> scheme, authority, query, fragment;
  std::string_view path;
};

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )
bool is_scheme(std::string_view s) {
  if (s.empty() || !is_alpha(s.front())) return false;
  for (char c : s)
    if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  return true;
}

UriParts split_uri(std::string_view s) {
  UriParts out;
  if (std::size_t hash = s.find('#'); hash != std::string_view::npos) {
    out.fragment = s.substr(hash + 1);
    s = s.substr(0, hash);
  }
  if (std::size_t mark = s.find('?'); mark != std::string_view::npos) {
    out.query = s.substr(mark + 1);
    s = s.substr(0, mark);
  }
  // A colon before any '/' ends a scheme; "a:b" where "a" is no scheme's name is a path.
  if (std::size_t colon = s.find(':');
      colon != std::string_view::npos && colon < s.find('/') && is_scheme(s.substr(0, colon))) {
    out.scheme = s.substr(0, colon);
    s = s.substr(colon + 1);
  }
  if (s.starts_with("//")) {
    s.remove_prefix(2);
    const std::size_t end = std::min(s.find('/'), s.size());
    out.authority = s.substr(0, end);
    s = s.substr(end);
  }
  out.path = s;
  return out;
}

// RFC 3986, 5.2.4: "." and ".." segments taken out of a path.
std::string remove_dot_segments(std::string_view in) {
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      const std::size_t last = out.rfind('/');
      out.erase(last == std::string::npos ? 0 : last);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      const std::size_t end = std::min(in.find('/', 1), in.size());
      out += in.substr(0, end);
      in.remove_prefix(end);
    }
  }
  return out;
}

}  // namespace

// RFC 3986's reference resolution (5.2), written out here because no URL library serves
// both builds: libcurl's URL parser is the Linux build's alone, and WinHTTP resolves no
// references. Both clients are then handed one finished address: curl would take the dot
// segments out itself and WinHTTP would send them, so without this one manifest fetched
// different files on the two systems.
std::string resolve_url(std::string_view base, std::string_view address) {
  const UriParts r = split_uri(address);
  const UriParts b = split_uri(base);
  std::optional<std::string_view> scheme = r.scheme, authority = r.authority, query = r.query;
  std::string path;
  if (r.scheme || r.authority) {
    if (!r.scheme) scheme = b.scheme;
    path = remove_dot_segments(r.path);
  } else {
    scheme = b.scheme;
    authority = b.authority;
    if (r.path.empty()) {
      path = b.path;
      if (!r.query) query = b.query;
    } else if (r.path.front() == '/') {
      path = remove_dot_segments(r.path);
    } else {
      std::string merged;
      if (b.authority && b.path.empty()) {
        merged = "/";
      } else if (std::size_t slash = b.path.rfind('/'); slash != std::string_view::npos) {
        merged = b.path.substr(0, slash + 1);
      }
      merged += r.path;
      path = remove_dot_segments(merged);
    }
  }
  // The fragment names a part of what is fetched and is never the server's: libcurl leaves
  // it out of the request and WinHTTP would send it, so it goes here.
  std::string out;
  if (scheme) out.append(*scheme).append(":");
  if (authority) out.append("//").append(*authority);
  out += path;
  if (query) out.append("?").append(*query);
  return out;
}

std::string url_path_escape(std::string_view path) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
  return out;
}

std::string json_error_text(std::string_view reader_text) { return "json: " + std::string(reader_text); }

}  // namespace orv
