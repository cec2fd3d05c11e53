#pragma once
// The settings of every kind of request the launcher sends, its identification
// headers, and how addresses in the manifest are resolved against the manifest's own.
#include <string>
#include <string_view>
#include <vector>

#include "platform/http.h"

namespace orv {

enum class RequestKind {
  ManifestFetch,
  Download,
  LogsUpload,
  CrashUpload,
  BugReport,
  ServerStatus,
};

// "orvandel-launcher/0.5.10".
std::string launcher_user_agent();

// The proxy from the first of ALL_PROXY, all_proxy, HTTPS_PROXY, https_proxy, HTTP_PROXY,
// http_proxy that is set (and not empty), with the hosts of NO_PROXY (or no_proxy) going
// direct; none when no variable is set.
std::optional<platform::HttpProxy> proxy_from_environment();

// The launcher's User-Agent put into a set of settings.
platform::HttpSettings with_user_agent(platform::HttpSettings settings);

// The fixed settings of one kind of request, with the environment's proxy.
platform::HttpSettings client_settings(RequestKind kind);
platform::HttpClient make_http_client(RequestKind kind);

// The client of the manifest fetch and the downloads: connect time-out 10 s, a stall
// limit of 60 s, the launcher's User-Agent, answers of status 400 and above as errors.
platform::HttpClient http_agent();

// The headers every upload sends with its archive: "Content-Type: application/zip" and
// "X-Orvandel-Launcher: 0.5.10". No other request sends the second one.
std::vector<platform::HttpHeader> upload_headers();

// The address `address` names when read against `base` (RFC 3986 reference resolution):
// a relative one goes beside the base's last '/', a rooted one ("/x") on the base's host,
// and "." and ".." segments are taken out of every result, an absolute one's too. The
// fragment is left out, as no request sends one. Every address from the manifest goes
// through it before a client sees it, so both builds fetch the same file.
std::string resolve_url(std::string_view base, std::string_view address);

// A relative file path as it goes into an address: every byte except ASCII letters,
// digits, '-', '.', '_', '~' and '/' written as '%' and two upper-case hex digits, so a
// name with a space, '#', '?', '%' or non-ASCII letters asks for that very file.
std::string url_path_escape(std::string_view path);

// "json: {}" of a JSON reader's text.
std::string json_error_text(std::string_view reader_text);

}  // namespace orv
