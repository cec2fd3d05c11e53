#include "core/http_client.h"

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

std::string resolve_url(std::string_view base, std::string_view address) {
  if (address.find("://") != std::string_view::npos) return std::string(address);
  std::string_view prefix = base;
  if (auto slash = base.rfind('/'); slash != std::string_view::npos) prefix = base.substr(0, slash + 1);
  while (address.starts_with("./")) address.remove_prefix(2);
  return std::string(prefix) + std::string(address);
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
