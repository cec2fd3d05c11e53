#include "install/download.h"

#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "base/files.h"
#include "core/http_client.h"
#include "core/text.h"
#include "base/utf8.h"
#include "platform/crypto.h"
#include "platform/shared_file.h"
#include "platform/thread.h"

namespace orv {

namespace {

constexpr std::size_t HASH_BUFFER = 1024 * 1024;

// The C library leaves the reason of a failed stream operation in errno on both systems.
std::string errno_text(int saved) {
  if (saved == 0) saved = EIO;
  return error_text(std::error_code(saved, std::generic_category()));
}

// Hashes a file as it is written, on a thread of its own that reads it back behind the
// writer: the receiving thread does no more than a plain download does, and the hash runs
// beside it on another core (the bytes come back from the system's cache, not the disk).
class HashBehind {
 public:
  explicit HashBehind(const fs::path& file) : file_(file) {}
  ~HashBehind() { stop(); }

  // False when no thread could be started; the caller hashes the pieces itself.
  bool start() {
    const auto caller = std::this_thread::get_id();
    bool here = false;
    thread_ = platform::start_thread([this, caller, &here] {
      if (std::this_thread::get_id() == caller) {
        here = true;
        return;
      }
      run();
    });
    if (here) thread_.join();
    return !here;
  }
  // `n` more bytes of the file are written.
  void written(std::size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    written_ += n;
    // Woken a buffer at a time, not at every piece.
    if (waiting_ && written_ >= wake_at_) wake_.notify_one();
  }
  // Every byte is written: the digest of them, or why the file could not be read back.
  Result<std::array<std::uint8_t, 32>> finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      complete_ = true;
      wake_.notify_one();
    }
    thread_.join();
    if (error_) return err(*error_);
    return sha_.finish();
  }
  // Ends the thread without a digest (the download failed).
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      abandoned_ = true;
      wake_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    auto in = platform::SharedReadFile::open(file_);
    if (!in) {
      error_ = in.error();
      return;
    }
    std::vector<char> buffer(HASH_BUFFER);
    std::uint64_t hashed = 0;
    for (;;) {
      std::uint64_t ready;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_ = true;
        wake_at_ = hashed + buffer.size();
        wake_.wait(lock, [&] { return abandoned_ || complete_ || written_ >= wake_at_; });
        waiting_ = false;
        if (abandoned_) return;
        ready = written_ - hashed;
        if (ready == 0) return;  // complete, and all of it hashed
      }
      auto got = in->read(std::span<char>(buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(ready, buffer.size()))));
      if (!got || *got == 0) {
        error_ = got ? std::string("the file ended before what was written") : got.error();
        return;
      }
      sha_.update(buffer.data(), *got);
      hashed += *got;
    }
  }

  fs::path file_;
  platform::Thread thread_;
  platform::Sha256 sha_;
  std::optional<std::string> error_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint64_t written_ = 0;
  bool waiting_ = false;
  std::uint64_t wake_at_ = 0;
  bool complete_ = false;
  bool abandoned_ = false;
};

}  // namespace

MaybeError download_file(const std::string& url, const fs::path& destination, std::string_view expected_sha256,
                         std::optional<std::uint64_t> max_size, const JobProgressRef& progress) {
  return download_file(client_settings(RequestKind::Download), url, destination, expected_sha256, max_size,
                       progress);
}

MaybeError download_file(const platform::HttpSettings& settings, const std::string& url, const fs::path& destination,
                         std::string_view expected_sha256, std::optional<std::uint64_t> max_size,
                         const JobProgressRef& progress) {
  if (destination.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(destination.parent_path(), ec);
    if (ec) return error_text(ec);
  }

  platform::HttpClient client(settings);
  auto response = client.get(url);
  if (!response) return url + ": " + response.error();

  std::ofstream out;
  out.rdbuf()->pubsetbuf(nullptr, 0);  // the client's pieces go straight to the file
  errno = 0;
  out.open(destination, std::ios::binary | std::ios::trunc);
  if (!out) return path_text(destination) + ": " + errno_text(errno);
  HashBehind behind(destination);
  const bool hashing_behind = behind.start();
  // Whatever the failure, a partial file would only fill the disk: it goes.
  auto fail = [&](std::string text) -> MaybeError {
    behind.stop();
    out.close();
    std::error_code ec;
    fs::remove(destination, ec);
    return text;
  };

  // Each piece is written (and hashed, when no thread hashes behind) where the client
  // received it: no copy between.
  platform::Sha256 sha;
  std::uint64_t written = 0;
  std::optional<std::string> stop;
  MaybeError failed = response->read_each([&](std::span<const char> piece) {
    if (max_size && piece.size() > *max_size - written) {
      stop = url + ": " + platform::body_limit_text(*max_size);
      return false;
    }
    written += piece.size();
    if (!hashing_behind) sha.update(piece.data(), piece.size());
    errno = 0;
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (!out) {
      stop = errno_text(errno);
      return false;
    }
    if (hashing_behind) behind.written(piece.size());
    if (progress) progress->add_done(piece.size());
    return true;
  });
  if (stop) return fail(*stop);
  if (failed) return fail(url + ": " + *failed);
  errno = 0;
  out.close();
  if (out.fail()) return fail(errno_text(errno));

  std::array<std::uint8_t, 32> digest{};
  if (hashing_behind) {
    auto behind_digest = behind.finish();
    if (!behind_digest) return fail(path_text(destination) + ": " + behind_digest.error());
    digest = *behind_digest;
  } else {
    digest = sha.finish();
  }
  if (ascii_iequals(to_hex(digest), expected_sha256)) return std::nullopt;
  return fail(url + ": checksum mismatch, download corrupted");
}

Result<std::string> sha256_file(const fs::path& path) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return err(errno_text(errno));
  platform::Sha256 sha;
  std::vector<char> buffer(HASH_BUFFER);
  for (;;) {
    errno = 0;
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    std::streamsize got = in.gcount();
    if (in.bad()) return err(errno_text(errno));
    if (got == 0) break;
    sha.update(buffer.data(), static_cast<std::size_t>(got));
    if (in.eof()) break;
  }
  return to_hex(sha.finish());
}

std::string with_cache_buster(std::string_view url, std::string_view digest) {
  char separator = url.find('?') != std::string_view::npos ? '&' : '?';
  return std::string(url) + separator + "v=" + std::string(digest.substr(0, 16));
}

}  // namespace orv
