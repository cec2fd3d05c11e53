#pragma once
// The loopback HTTP(S) server of the tests (tests/fixtures/server.py), started on free
// ports for the life of one object:
//
//   orv::test::TestServer server(folder);          // serves the folder's files
//   std::string url = server.url("/a/file.bin");   // "http://127.0.0.1:PORT/a/file.bin"
//
// Special addresses under /_/ answer on demand (see server.py): /_/status/404,
// /_/slow?bytes=N&seconds=S, /_/cut?bytes=N&send=M, /_/redirect/N, /_/gzip/PATH,
// /_/corrupt/PATH, /_/pad/PATH?to=N, /_/bytes?size=N, /_/endless?framing=F, /_/echo.
// The server stops in the destructor. Both test suites can use it: under Wine the Windows test program starts
// the native python3 directly.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace orv::test {

class TestServer {
 public:
  struct Options {
    bool https = false;  // also listen for TLS with a throwaway self-signed certificate
  };

  explicit TestServer(std::filesystem::path root);
  TestServer(std::filesystem::path root, Options options);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // "http://127.0.0.1:PORT" followed by `path` (which should start with '/').
  std::string url(std::string_view path = "") const;
  // The TLS listener's address; only with Options::https.
  std::string https_url(std::string_view path = "") const;
  // An address whose connection never opens (its accept queue is full).
  std::string tarpit_url(std::string_view path = "/") const;
  std::uint16_t port() const { return http_port_; }
  const std::filesystem::path& root() const { return root_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::filesystem::path root_;
  std::uint16_t http_port_ = 0;
  std::uint16_t https_port_ = 0;
  std::uint16_t tarpit_port_ = 0;
};

}  // namespace orv::test
