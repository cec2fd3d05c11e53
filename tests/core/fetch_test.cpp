// Fetching the release manifest from the loopback server.
#include "core/fetch.h"

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/temp_dir.h"
#include "support/test_server.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::TestServer;

std::string manifest_json(int format, const std::string& profile = "orvandel.me3") {
  return R"({"format":)" + std::to_string(format) + R"(,"name":"Orvandel","version":"1.4.0","profile":)" +
         nlohmann::json(profile).dump() + R"(,"components":[]})";
}

class FetchManifest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    site_ = new TempDir();
    auto put = [](const std::string& name, const std::string& text) {
      std::ofstream(site_->path() / name, std::ios::binary) << text;
    };
    fs::create_directories(site_->path() / "orvandel");
    put("orvandel/manifest.json", manifest_json(1));
    put("format0.json", manifest_json(0));
    put("format2.json", manifest_json(2));
    put("empty.json", "");
    put("broken.json", "{\"format\": 1,\n  \"name\": 7}");
    put("profile-in-a-folder.json", manifest_json(1, "profiles/orvandel.me3"));
    server_ = new TestServer(site_->path());
  }
  static void TearDownTestSuite() {
    delete server_;
    delete site_;
  }
  static Result<Manifest> fetch(const std::string& url) { return fetch_manifest(url, site_->path() / "install"); }
  static TempDir* site_;
  static TestServer* server_;
};
TempDir* FetchManifest::site_ = nullptr;
TestServer* FetchManifest::server_ = nullptr;

TEST_F(FetchManifest, ReadsTheManifest) {
  auto m = fetch(server_->url("/orvandel/manifest.json"));
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_EQ(m->name, "Orvandel");
  EXPECT_EQ(m->version, "1.4.0");
  EXPECT_EQ(m->format, 1u);
  auto zero = fetch(server_->url("/format0.json"));
  ASSERT_TRUE(zero.ok()) << zero.error();
  EXPECT_EQ(zero->format, 0u);
}

TEST_F(FetchManifest, SendsTheCurrentSecondAsCacheBuster) {
  auto seconds = [] {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  };
  for (std::string query : {"", "?channel=beta"}) {
    SCOPED_TRACE(query);
    auto before = seconds();
    // This address answers with a manifest whose name is the query it received.
    auto m = fetch(server_->url("/_/manifest-named-by-query" + query));
    auto after = seconds();
    ASSERT_TRUE(m.ok()) << m.error();
    std::string prefix = query.empty() ? "t=" : "channel=beta&t=";
    ASSERT_TRUE(m->name.starts_with(prefix)) << m->name;
    auto t = std::stoull(m->name.substr(prefix.size()));
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
  }
}

TEST(ManifestRequestUrl, JoinsTheQueryWithTheRightSeparator) {
  EXPECT_EQ(manifest_request_url("https://h/orvandel/manifest.json", 1765000000),
            "https://h/orvandel/manifest.json?t=1765000000");
  EXPECT_EQ(manifest_request_url("https://h/m.json?x=1", 0), "https://h/m.json?x=1&t=0");
  EXPECT_EQ(manifest_request_url("https://h/?/m.json", 5), "https://h/?/m.json&t=5");
}

TEST_F(FetchManifest, EveryFailureHasItsText) {
  const std::string reach = "could not reach the release server: ";
  const std::string invalid = "release manifest is invalid: ";
  struct Case {
    const char* name;
    std::string url;
    std::string expected;  // exact, or a prefix when it ends with "…"
  };
  const Case cases[] = {
      {"404", server_->url("/missing.json"), reach + "http status: 404"},
      {"500", server_->url("/_/status/500"), reach + "http status: 500"},
      {"refused", "http://127.0.0.1:1/orvandel/manifest.json", reach + "connection failed"},
      {"not an address", "orvandel/manifest.json", reach + "invalid address: …"},
      {"too many redirects", server_->url("/_/redirect/11"), reach + "too many redirects"},
      {"over 10 MiB", server_->url("/_/pad/orvandel/manifest.json?to=10485761"),
       invalid + "the response body is larger than request limit: 10485760"},
      // 100 MiB of zeros packed into 100 KiB, with that length announced.
      {"gzip bomb", server_->url("/_/zeros?size=104857600"),
       invalid + "the response body is larger than request limit: 10485760"},
      {"empty", server_->url("/empty.json"), invalid + "json: …"},
      {"wrong type", server_->url("/broken.json"), invalid + "json: …"},
      {"format 2", server_->url("/format2.json"), "this release needs a newer launcher (manifest format 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = fetch(c.url);
    ASSERT_FALSE(m.ok());
    std::string_view expected = c.expected;
    if (expected.ends_with("…")) {
      expected.remove_suffix(std::string_view("…").size());
      EXPECT_TRUE(m.error().starts_with(expected)) << m.error();
      EXPECT_GT(m.error().size(), expected.size());
    } else {
      EXPECT_EQ(m.error(), expected);
    }
  }
  // The JSON reader's text names where it stopped.
  auto broken = fetch(server_->url("/broken.json"));
  EXPECT_NE(broken.error().find("line 2"), std::string::npos) << broken.error();
}

// The profile is recorded as a name of the install, which a move takes along and an
// uninstall removes: one that would leave the install, or name its own state folder, makes
// the manifest invalid before anything is installed or recorded.
TEST_F(FetchManifest, AProfileOutsideTheInstallMakesTheManifestInvalid) {
  auto inside = fetch(server_->url("/profile-in-a-folder.json"));
  ASSERT_TRUE(inside.ok()) << inside.error();
  EXPECT_EQ(inside->profile, "profiles/orvandel.me3");
  struct Case {
    const char* name;
    std::string profile;
  };
  const Case cases[] = {
      {"a folder up", "../player-stuff"},
      {"rooted", "/player-stuff"},
      {"a folder up, Windows' separators", "..\\player-stuff\\x.me3"},
      {"a drive", "C:\\Games\\x.me3"},
      {"the state folder", ".orvandel/state.json"},
      {"a device", "con.me3"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("profile-") + std::to_string(&c - cases) + ".json";
    std::ofstream(site_->path() / name, std::ios::binary) << manifest_json(1, c.profile);
    auto m = fetch(server_->url("/" + name));
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error(), "release manifest is invalid: the profile " + c.profile + " is not a path inside the install");
  }
}

TEST_F(FetchManifest, BodyOfExactlyTenMiBIsRead) {
  auto m = fetch(server_->url("/_/pad/orvandel/manifest.json?to=10485760"));
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_EQ(m->name, "Orvandel");
}

}  // namespace
}  // namespace orv
