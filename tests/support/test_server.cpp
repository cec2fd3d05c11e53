#include "support/test_server.h"

#include "support/whole_file.h"

#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>
#endif

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/files.h"
#include "base/utf8.h"
#include "core/http_client.h"
#include "platform/child_process.h"
#include "platform/http.h"
#include "platform/self.h"

namespace orv::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

#ifdef _WIN32
// The test authority in the current user's root store, which WinHTTP's checks consult,
// for as long as the object lives. It goes through the user's registry store itself, closed
// after each change: a change reaches the registry, where the checks read the store from,
// when its store is closed, and Wine keeps the system store (a collection) referenced after a
// deletion, so that closing it wrote nothing.
class TrustedRoot {
 public:
  explicit TrustedRoot(const std::string& pem) {
    DWORD size = 0;
    if (!CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
      throw std::runtime_error("the test authority's certificate cannot be read");
    der_.resize(size);
    CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der_.data(), &size, nullptr, nullptr);
    HCERTSTORE store = open();
    bool added = store && CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der_.data(), size,
                                                           CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    DWORD error = GetLastError();
    if (store) CertCloseStore(store, 0);
    if (!added) throw std::runtime_error("the test authority cannot be trusted: error " + std::to_string(error));
  }
  ~TrustedRoot() {
    HCERTSTORE store = open();
    if (!store) return;
    PCCERT_CONTEXT mine = CertCreateCertificateContext(X509_ASN_ENCODING, der_.data(), static_cast<DWORD>(der_.size()));
    if (mine) {
      if (PCCERT_CONTEXT found =
              CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, mine, nullptr))
        CertDeleteCertificateFromStore(found);  // frees `found` too
      CertFreeCertificateContext(mine);
    }
    CertCloseStore(store, 0);
  }
  TrustedRoot(const TrustedRoot&) = delete;
  TrustedRoot& operator=(const TrustedRoot&) = delete;

 private:
  static HCERTSTORE open() {
    return CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
  }
  std::vector<BYTE> der_;
};
#else
struct TrustedRoot {
  explicit TrustedRoot(const std::string&) {}  // libcurl takes it from the settings
};
#endif

}  // namespace

struct TestServer::Impl {
  std::optional<platform::ChildProcess> child;
  fs::path port_file;
  fs::path log_file;
  std::optional<TrustedRoot> root;

  std::string log() const {
    auto text = read_file(log_file);
    return text ? *text : std::string();
  }
};

TestServer::TestServer(fs::path root) : TestServer(std::move(root), Options{}) {}

TestServer::TestServer(fs::path root, Options options) : impl_(std::make_unique<Impl>()), root_(std::move(root)) {
  static std::atomic<int> counter{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  impl_->port_file = fs::temp_directory_path() / ("orvandel-server-" + std::to_string(platform::current_pid()) + "-" +
                                                  std::to_string(stamp) + "-" + std::to_string(counter++) + ".json");
  platform::ChildOptions o;
  o.program = u8path(ORVANDEL_TEST_PYTHON);
  // Under Wine the host's root is drive Z:, and the native python3 needs the host's own
  // path for its script; the other paths it converts itself (server.py, native_path).
  std::string sources = ORVANDEL_TEST_SOURCE_DIR;
  if (sources.starts_with("Z:")) sources.erase(0, 2);
  o.args = {sources + "/fixtures/server.py", "--root", path_text(root_), "--port-file", path_text(impl_->port_file)};
  if (options.https) o.args.push_back("--https");
  if (options.test_ca) o.args.push_back("--test-ca");
  o.no_window = true;
  // The server sends its own output to a file (an inherited pipe would keep a caller's
  // reader waiting for as long as the server lives; and Wine cannot hand a file handle
  // to a native program as its standard output).
  impl_->log_file = impl_->port_file;
  impl_->log_file.replace_extension(".log");
  o.args.push_back("--log");
  o.args.push_back(path_text(impl_->log_file));
  // Without a process handle (Wine) nothing can stop a server whose test crashed: it ends
  // itself when idle.
  o.args.push_back("--idle");
  o.args.push_back("300");
  // Wine starts a native program like python3 but hands back no process handle, which
  // spawn_child reports as a failure; whether the server runs is told by its port file.
  auto child = platform::spawn_child(o);
  std::string spawn_error;
  if (child) impl_->child.emplace(std::move(child).value());
  else spawn_error = child.error().text();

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
          https_ca_port_ = info.value("https_ca", 0);
          ca_pem_ = info.value("ca_pem", "");
          break;
        }
      }
    }
    bool ended = impl_->child && impl_->child->try_wait();
    if (ended || std::chrono::steady_clock::now() > deadline) {
      if (impl_->child) impl_->child->kill();
      throw std::runtime_error("the test server did not start: " + spawn_error + " " + impl_->log());
    }
    std::this_thread::sleep_for(20ms);
  }
  fs::remove(impl_->port_file);
  if (options.test_ca) impl_->root.emplace(ca_pem_);
}

TestServer::~TestServer() {
  if (!impl_ || http_port_ == 0) return;
  // Asked first, killed only when it does not go: under Wine the native server cannot
  // always be signalled from the Windows side.
  platform::HttpSettings s;
  s.connect_timeout = 2s;
  s.global_timeout = 3s;
  s.status_errors = false;
  platform::HttpClient client(s);
  if (auto r = client.get(url("/_/quit"))) (void)r->read_all(1024);
  if (impl_->child && !impl_->child->wait_for(5s)) {
    impl_->child->kill();
    impl_->child->wait_for(2s);
  }
  std::error_code ec;
  fs::remove(impl_->port_file, ec);
  fs::remove(impl_->log_file, ec);
}

namespace {

platform::HttpClient control_client() {
  platform::HttpSettings s;
  s.connect_timeout = 5s;
  s.global_timeout = 30s;
  s.status_errors = true;
  return platform::HttpClient(s);
}

std::string from_hex(const std::string& hex) {
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  std::string out(hex.size() / 2, '\0');
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(nibble(hex[2 * i]) * 16 + nibble(hex[2 * i + 1]));
  return out;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

}  // namespace

std::string RecordedUpload::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (ascii_iequal(k, name)) return v;
  return {};
}

void TestServer::queue_answer(std::string_view path, int status, std::string body, double delay_seconds,
                              std::string_view location) {
  auto client = control_client();
  std::string query = "/_/answer?path=" + std::string(path) + "&status=" + std::to_string(status) +
                      "&delay=" + std::to_string(delay_seconds);
  if (!location.empty()) query += "&location=" + url_path_escape(location);
  auto r = client.post(url(query), std::move(body), {{"Content-Type", "application/octet-stream"}});
  if (!r) throw std::runtime_error("queue_answer: " + r.error());
  (void)r->read_all(1024);
}

std::vector<RecordedUpload> TestServer::uploads(std::string_view path) const {
  auto client = control_client();
  auto r = client.get(url("/_/posts?path=" + std::string(path)));
  if (!r) throw std::runtime_error("uploads: " + r.error());
  auto text = r->read_all(1ull << 32);
  if (!text) throw std::runtime_error("uploads: " + text.error());
  std::vector<RecordedUpload> out;
  for (const auto& item : nlohmann::json::parse(*text)) {
    RecordedUpload u;
    for (const auto& h : item["headers"]) u.headers.emplace_back(h[0].get<std::string>(), h[1].get<std::string>());
    u.body = from_hex(item["body_hex"].get<std::string>());
    out.push_back(std::move(u));
  }
  return out;
}

int TestServer::held(std::string_view key) const {
  auto client = control_client();
  auto r = client.get(url("/_/held?key=" + std::string(key)));
  if (!r) throw std::runtime_error("held: " + r.error());
  auto text = r->read_all(64);
  if (!text) throw std::runtime_error("held: " + text.error());
  return std::stoi(*text);
}

void TestServer::release(std::string_view key) {
  auto client = control_client();
  auto r = client.get(url("/_/release?key=" + std::string(key)));
  if (!r) throw std::runtime_error("release: " + r.error());
  (void)r->read_all(64);
}

std::string TestServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(http_port_) + std::string(path);
}

std::string TestServer::https_url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(https_port_) + std::string(path);
}

std::string TestServer::trusted_https_url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(https_ca_port_) + std::string(path);
}

platform::HttpSettings TestServer::trusting(platform::HttpSettings settings) const {
  if (!ca_pem_.empty()) settings.ca_pem = ca_pem_;
  return settings;
}

std::string TestServer::tarpit_url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(tarpit_port_) + std::string(path);
}

}  // namespace orv::test
