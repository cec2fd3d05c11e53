// Uploads answered with a redirect, through the real launcher's modes and the crash upload:
// a 307 or 308 takes the body on to its target, and an upload that a 301, 302 or 303 would
// repeat as a GET without its body is a refusal with that status, never a send.
#include <functional>

#include <gtest/gtest.h>

#include "reports/crash_upload.h"
#include "reports/report_world.h"

namespace orv {
namespace {

using test::get_file;
using test::put_file;

struct RedirectCase {
  int status;
  bool followed;  // the body goes on to the redirect's target
};
constexpr RedirectCase CASES[] = {{301, false}, {302, false}, {303, false}, {307, true}, {308, true}};

class UploadRedirects : public test::ReportWorld {
 protected:
  // The next upload to /orvandel/NAME is answered with `status` and the Location /moved/NAME,
  // where a POST is recorded and a GET finds a landing page.
  void redirect_next(const std::string& name, int status) {
    server->queue_answer("/orvandel/" + name, status, "", 0, server->url("/moved/" + name));
  }
  // After an upload to /orvandel/NAME: whether its body reached /moved/NAME whole, with the
  // upload's headers; `delivered` counts the uploads there so far.
  void expect_moved(const std::string& name, std::size_t delivered) {
    auto first = server->uploads("/orvandel/" + name);
    auto moved = server->uploads("/moved/" + name);
    ASSERT_EQ(moved.size(), delivered);
    if (delivered == 0) return;
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(moved.back().body.empty());
    EXPECT_EQ(moved.back().body, first.back().body);
    EXPECT_EQ(moved.back().header("Content-Type"), "application/zip");
    EXPECT_EQ(moved.back().header("X-Orvandel-Launcher"), "0.5.10");
  }
};

// --send-logs and --send-report: what each prints and its exit code.
TEST_F(UploadRedirects, SendLogsAndSendReport) {
  put_file(mod_logs() / "orvandel-events.log", "hello\n");
  struct Mode {
    std::string name;  // the upload's endpoint
    std::string option;
    std::function<std::string(std::size_t)> sent;  // the output for that many bytes delivered
    std::function<std::string(int)> refused;       // the output for a redirect's status
  };
  const Mode modes[] = {
      {"logs", "--send-logs", [](std::size_t n) { return "sent " + std::to_string(n) + " bytes\n"; },
       [](int status) { return "the server refused the logs (HTTP " + std::to_string(status) + ")\n"; }},
      {"report", "--send-report",
       [](std::size_t n) { return "Sent { reference: \"\", size: " + std::to_string(n) + " }\n"; },
       [](int status) {
         return "The server refused this report (HTTP " + std::to_string(status) +
                "). Save the zip to your Desktop and send it to Brannoc another way.\n";
       }},
  };
  for (const auto& m : modes) {
    std::size_t delivered = 0;
    for (const auto& c : CASES) {
      SCOPED_TRACE(m.option + " " + std::to_string(c.status));
      redirect_next(m.name, c.status);
      auto [code, out] = run({m.option});
      if (c.followed) ++delivered;
      expect_moved(m.name, delivered);
      if (c.followed) {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(out, m.sent(server->uploads("/moved/" + m.name).back().body.size()));
      } else {
        EXPECT_EQ(code, 1);
        EXPECT_EQ(out, m.refused(c.status));
      }
    }
  }
}

TEST_F(UploadRedirects, CrashReports) {
  std::size_t delivered = 0;
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.status);
    const fs::path report = install_crash_dir() / ("c" + std::to_string(c.status));
    put_file(report / "report.json", "{\"kind\":\"exception\"}");
    redirect_next("crash", c.status);
    ReportTimings timings;
    timings.upload_timeout = std::chrono::seconds(10);
    auto sent = upload_crash_reports(install(), manifest_url(), false, timings);
    if (c.followed) ++delivered;
    expect_moved("crash", delivered);
    if (c.followed) {
      ASSERT_TRUE(sent) << sent.error();
      EXPECT_EQ(*sent, 1u);
      ASSERT_TRUE(fs::exists(report / ".sent"));
      EXPECT_EQ(get_file(report / ".sent"), "");
    } else {
      ASSERT_FALSE(sent);
      EXPECT_EQ(sent.error(), "crash upload: HTTP " + std::to_string(c.status));
      EXPECT_FALSE(fs::exists(report / ".sent"));
      EXPECT_EQ(list_crash_reports(install()), std::vector<fs::path>{report});  // still pending
      fs::remove_all(report);
    }
  }
}

}  // namespace
}  // namespace orv
