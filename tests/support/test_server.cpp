#include "support/test_server.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/files.h"
#include "core/utf8.h"
#include "platform/child_process.h"
#include "platform/http.h"
#include "platform/self.h"

namespace orv::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TestServer::Impl {
  std::optional<platform::ChildProcess> child;
  fs::path port_file;
};

TestServer::TestServer(fs::path root) : TestServer(std::move(root), Options{}) {}

TestServer::TestServer(fs::path root, Options options) : impl_(std::make_unique<Impl>()), root_(std::move(root)) {
  static std::atomic<int> counter{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  impl_->port_file = fs::temp_directory_path() / ("orvandel-server-" + std::to_string(platform::current_pid()) + "-" +
                                                  std::to_string(stamp) + "-" + std::to_string(counter++) + ".json");
  platform::ChildOptions o;
  o.program = u8path(ORVANDEL_TEST_PYTHON);
  o.args = {path_text(u8path(ORVANDEL_TEST_SOURCE_DIR) / "fixtures" / "server.py"), "--root", path_text(root_),
            "--port-file", path_text(impl_->port_file)};
  if (options.https) o.args.push_back("--https");
  o.no_window = true;
  auto child = platform::spawn_child(o);
  if (!child) throw std::runtime_error("could not start the test server: " + child.error());
  impl_->child.emplace(std::move(child).value());

  auto deadline = std::chrono::steady_clock::now() + 20s;
  for (;;) {
    std::error_code ec;
    if (fs::exists(impl_->port_file, ec)) {
      auto text = read_file(impl_->port_file);
      if (text) {
        auto info = nlohmann::json::parse(*text, nullptr, false);
        if (!info.is_discarded()) {
          http_port_ = info.value("http", 0);
          if (info.contains("https") && info["https"].is_number()) https_port_ = info["https"].get<std::uint16_t>();
          tarpit_port_ = info.value("tarpit", 0);
          break;
        }
      }
    }
    if (impl_->child->try_wait() || std::chrono::steady_clock::now() > deadline) {
      impl_->child->kill();
      throw std::runtime_error("the test server did not start");
    }
    std::this_thread::sleep_for(20ms);
  }
  fs::remove(impl_->port_file);
}

TestServer::~TestServer() {
  if (!impl_ || !impl_->child) return;
  // Asked first, killed only when it does not go: under Wine the native server cannot
  // always be signalled from the Windows side.
  platform::HttpSettings s;
  s.connect_timeout = 2s;
  s.global_timeout = 3s;
  s.status_errors = false;
  platform::HttpClient client(s);
  if (auto r = client.get(url("/_/quit"))) (void)r->read_all(1024);
  if (!impl_->child->wait_for(5s)) {
    impl_->child->kill();
    impl_->child->wait_for(2s);
  }
  std::error_code ec;
  fs::remove(impl_->port_file, ec);
}

std::string TestServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(http_port_) + std::string(path);
}

std::string TestServer::https_url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(https_port_) + std::string(path);
}

std::string TestServer::tarpit_url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(tarpit_port_) + std::string(path);
}

}  // namespace orv::test
