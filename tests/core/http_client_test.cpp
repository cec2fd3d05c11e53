// Request settings, identification headers and address resolution.
#include "core/http_client.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/env.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace orv {
namespace {

using namespace std::chrono_literals;

// Sets proxy variables for one test and puts the old values back afterwards.
class ProxyEnv {
 public:
  static constexpr const char* NAMES[] = {"ALL_PROXY",  "all_proxy",  "HTTPS_PROXY", "https_proxy",
                                          "HTTP_PROXY", "http_proxy", "NO_PROXY",    "no_proxy"};
  ProxyEnv() {
    for (const char* n : NAMES) {
      saved_.emplace_back(n, platform::get_env(n));
      platform::unset_env(n);
    }
  }
  ~ProxyEnv() {
    for (auto& [n, v] : saved_) {
      if (v) platform::set_env(n, *v);
      else platform::unset_env(n);
    }
  }
  void set(const char* name, const char* value) { platform::set_env(name, value); }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(HttpClientSettings, EachRequestKindHasItsFixedSettings) {
  ProxyEnv env;
  struct Case {
    RequestKind kind;
    std::optional<std::chrono::milliseconds> connect, global, stall;
    bool status_errors;
    bool launcher_agent;
  };
  const Case cases[] = {
      {RequestKind::ManifestFetch, 10s, std::nullopt, 60s, true, true},
      {RequestKind::Download, 10s, std::nullopt, 60s, true, true},
      {RequestKind::LogsUpload, std::nullopt, 60s, std::nullopt, false, true},
      {RequestKind::CrashUpload, std::nullopt, 60s, std::nullopt, false, true},
      {RequestKind::BugReport, std::nullopt, 1200s, std::nullopt, false, true},
      {RequestKind::ServerStatus, std::nullopt, 8s, std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    auto s = client_settings(c.kind);
    EXPECT_EQ(s.connect_timeout, c.connect);
    EXPECT_EQ(s.global_timeout, c.global);
    EXPECT_EQ(s.stall_timeout, c.stall);
    EXPECT_EQ(s.status_errors, c.status_errors);
    EXPECT_EQ(s.max_redirects, 10);
    EXPECT_FALSE(s.proxy);
    if (c.launcher_agent) EXPECT_EQ(s.user_agent, "orvandel-launcher/0.5.10");
    else EXPECT_FALSE(s.user_agent);
  }
  EXPECT_EQ(http_agent().settings().connect_timeout, 10s);
  EXPECT_EQ(http_agent().settings().stall_timeout, 60s);
  EXPECT_EQ(http_agent().settings().user_agent, "orvandel-launcher/0.5.10");
}

TEST(HttpClientSettings, ProxyComesFromTheFirstVariableSet) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> vars;
    std::optional<std::string> proxy;
    std::string no_proxy;
  };
  const Case cases[] = {
      {{}, std::nullopt, ""},
      {{{"http_proxy", "http://h:1"}}, "http://h:1", ""},
      {{{"http_proxy", "http://h:1"}, {"HTTP_PROXY", "http://H:2"}}, "http://H:2", ""},
      {{{"HTTP_PROXY", "http://H:2"}, {"https_proxy", "http://s:3"}}, "http://s:3", ""},
      {{{"https_proxy", "http://s:3"}, {"HTTPS_PROXY", "http://S:4"}}, "http://S:4", ""},
      {{{"HTTPS_PROXY", "http://S:4"}, {"all_proxy", "http://a:5"}}, "http://a:5", ""},
      {{{"all_proxy", "http://a:5"}, {"ALL_PROXY", "http://A:6"}, {"http_proxy", "http://h:1"}}, "http://A:6", ""},
      {{{"ALL_PROXY", ""}, {"http_proxy", "http://h:1"}}, "http://h:1", ""},
      {{{"http_proxy", "http://h:1"}, {"no_proxy", "b.example"}}, "http://h:1", "b.example"},
      {{{"http_proxy", "http://h:1"}, {"no_proxy", "b"}, {"NO_PROXY", "a,c"}}, "http://h:1", "a,c"},
  };
  for (const auto& c : cases) {
    ProxyEnv env;
    for (auto& [n, v] : c.vars) env.set(n, v);
    auto proxy = proxy_from_environment();
    ASSERT_EQ(proxy.has_value(), c.proxy.has_value());
    if (!proxy) continue;
    EXPECT_EQ(proxy->url, *c.proxy);
    EXPECT_EQ(proxy->no_proxy, c.no_proxy);
    const auto download_proxy = client_settings(RequestKind::Download).proxy;
    ASSERT_TRUE(download_proxy);
    EXPECT_EQ(download_proxy->url, *c.proxy);
  }
}

TEST(ResolveUrl, RelativeNamesGoBesideTheManifest) {
  const std::string base = "https://updates.orvandel.net/orvandel/manifest.json";
  struct Case {
    const char* name;
    std::string base, address, expected;
  };
  const Case cases[] = {
      {"a name", base, "crash", "https://updates.orvandel.net/orvandel/crash"},
      {"a folder", base, "./files/v1/", "https://updates.orvandel.net/orvandel/files/v1/"},
      {"two dots in a row", base, "././files", "https://updates.orvandel.net/orvandel/files"},
      {"a folder up", base, "../up", "https://updates.orvandel.net/up"},
      {"past the root", base, "../../../up", "https://updates.orvandel.net/up"},
      {"a dot segment inside", base, "files/./a/../b.bin", "https://updates.orvandel.net/orvandel/files/b.bin"},
      {"rooted", base, "/rooted", "https://updates.orvandel.net/rooted"},
      {"empty: the base itself", base, "", base},
      {"a query alone", base, "?v=1", base + "?v=1"},
      {"absolute", base, "https://cdn.example/x.zip", "https://cdn.example/x.zip"},
      {"absolute with dot segments", base, "https://cdn.example/a/../x.zip", "https://cdn.example/x.zip"},
      {"another host, this scheme", base, "//cdn.example/x.zip", "https://cdn.example/x.zip"},
      {"an address in the query", base, "name?next=http://x/../y",
       "https://updates.orvandel.net/orvandel/name?next=http://x/../y"},
      {"the base's query is not a folder", "https://h/a/m.json?dir=b/c", "logs", "https://h/a/logs"},
      {"a fragment is never sent", base, "files/a.zip#part", "https://updates.orvandel.net/orvandel/files/a.zip"},
      {"a colon in a path", base, "./a:b", "https://updates.orvandel.net/orvandel/a:b"},
      {"a host without a path", "https://h", "logs", "https://h/logs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolve_url(c.base, c.address), c.expected);
  }
}

// The examples of RFC 3986, 5.4, which every conforming resolver gives.
TEST(ResolveUrl, TheStandardsExamplesResolveAsItSays) {
  const std::string base = "http://a/b/c/d;p?q";
  const std::pair<const char*, const char*> cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"http:g", "http:g"},
  };
  for (const auto& [address, expected] : cases) EXPECT_EQ(resolve_url(base, address), expected) << address;
}

TEST(UrlPathEscape, OnlyLettersDigitsAndSlashesStayAsTheyAre) {
  struct Case {
    std::string path, expected;
  };
  const Case cases[] = {
      {"mod/regulation.bin", "mod/regulation.bin"},
      {"mod/sub dir/a b.bin", "mod/sub%20dir/a%20b.bin"},
      {"mod/#1.bin", "mod/%231.bin"},
      {"mod/what?.bin", "mod/what%3F.bin"},
      {"mod/100%.bin", "mod/100%25.bin"},
      {"mod/\xc3\xbc"
       "ber.bin",
       "mod/%C3%BCber.bin"},
      {"A-Z_a~z.0-9", "A-Z_a~z.0-9"},
      {"a+b&c=d;e", "a%2Bb%26c%3Dd%3Be"},
      {"mod\\x.bin", "mod%5Cx.bin"},
  };
  for (const auto& c : cases) EXPECT_EQ(url_path_escape(c.path), c.expected) << c.path;
}

nlohmann::json echo_of(platform::HttpClient& client, const std::string& url, bool post) {
  auto response = post ? client.post(url, "PK\x05\x06", upload_headers()) : client.get(url);
  EXPECT_TRUE(response.ok()) << (response ? "" : response.error());
  if (!response) return {};
  return nlohmann::json::parse(response->read_all(1 << 20).value());
}

std::optional<std::string> header(const nlohmann::json& echoed, const std::string& name) {
  for (const auto& h : echoed["headers"])
    if (h[0] == name) return h[1].get<std::string>();
  return std::nullopt;
}

TEST(HttpClientSettings, IdentificationHeadersGoWhereTheyBelong) {
  ProxyEnv env;
  test::TempDir dir;
  test::TestServer server(dir.path());
  const std::string url = server.url("/_/echo");
  struct Case {
    RequestKind kind;
    bool post;
    bool launcher_agent;
    bool launcher_header;
  };
  const Case cases[] = {
      {RequestKind::ManifestFetch, false, true, false}, {RequestKind::Download, false, true, false},
      {RequestKind::LogsUpload, true, true, true},      {RequestKind::CrashUpload, true, true, true},
      {RequestKind::BugReport, true, true, true},       {RequestKind::ServerStatus, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    auto client = make_http_client(c.kind);
    auto echoed = echo_of(client, url, c.post);
    auto agent = header(echoed, "User-Agent");
    if (c.launcher_agent) EXPECT_EQ(agent, "orvandel-launcher/0.5.10");
    else EXPECT_FALSE(agent && agent->starts_with("orvandel-launcher"));
    if (c.launcher_header) {
      EXPECT_EQ(header(echoed, "X-Orvandel-Launcher"), "0.5.10");
      EXPECT_EQ(header(echoed, "Content-Type"), "application/zip");
      EXPECT_EQ(echoed["body_size"], 4);
    } else {
      EXPECT_FALSE(header(echoed, "X-Orvandel-Launcher"));
    }
  }
}

TEST(HttpClientSettings, EnvironmentProxyIsUsed) {
  ProxyEnv env;
  test::TempDir dir;
  test::TestServer server(dir.path());
  env.set("HTTPS_PROXY", server.url().c_str());
  env.set("http_proxy", "http://127.0.0.1:1");
  auto client = make_http_client(RequestKind::ManifestFetch);
  auto echoed = echo_of(client, "http://release.example.invalid/_/echo", false);
  EXPECT_EQ(echoed["proxied"], true);

  env.set("NO_PROXY", "release.example.invalid");
  env.set("HTTPS_PROXY", "http://127.0.0.1:1");
  auto direct = make_http_client(RequestKind::ManifestFetch);
  auto response = direct.get(server.url("/_/echo"));
  // The proxy is refused; the host the address names is not in NO_PROXY.
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error(), "connection failed");

  env.set("NO_PROXY", "localhost,127.0.0.1");
  auto bypass = make_http_client(RequestKind::ManifestFetch);
  EXPECT_EQ(echo_of(bypass, server.url("/_/echo"), false)["proxied"], false);
}

}  // namespace
}  // namespace orv
