#include "install/download.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/files.h"
#include "core/http_client.h"
#include "core/text.h"
#include "base/utf8.h"
#include "platform/crypto.h"

namespace orv {

namespace {

constexpr std::size_t HASH_BUFFER = 1024 * 1024;

// The C library leaves the reason of a failed stream operation in errno on both systems.
std::string errno_text(int saved) {
  if (saved == 0) saved = EIO;
  return error_text(std::error_code(saved, std::generic_category()));
}

// Hashes and writes a download on a thread of its own, behind the network: the receiving
// thread only copies each piece into one of a few large blocks, so receiving, hashing and
// writing run side by side instead of one after another. A body that fits in one block
// (most files of a release) is hashed and written on the receiving thread at the end, and
// so is everything when no thread can be started.
class HashingWriter {
 public:
  explicit HashingWriter(std::ofstream& out) : out_(out) {}
  ~HashingWriter() { (void)finish(); }

  // False once a write failed; finish() then tells why.
  bool add(std::span<const char> piece) {
    while (!piece.empty()) {
      if (current_.capacity() == 0 && !take_block()) return false;
      const std::size_t n = std::min(piece.size(), BLOCK - current_.size());
      current_.insert(current_.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
      piece = piece.subspan(n);
      if (current_.size() == BLOCK && !hand_over(true)) return false;
    }
    return true;
  }

  // Hashes and writes what is left and waits for it; the reason when a write failed.
  std::optional<std::string> finish() {
    if (finished_) return failure_;
    finished_ = true;
    if (!current_.empty()) hand_over(false);
    if (worker_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        closing_ = true;
      }
      ready_.notify_all();
      worker_.join();
    } else {
      write_waiting();
    }
    return failure_;
  }

  // The SHA-256 of everything added, once finish() has returned.
  std::array<std::uint8_t, 32> digest() { return sha_.finish(); }

 private:
  static constexpr std::size_t BLOCK = std::size_t(1) << 20;
  static constexpr int MAX_BLOCKS = 8;

  bool take_block() {
    std::unique_lock lock(mutex_);
    if (free_.empty() && blocks_ < MAX_BLOCKS) {
      ++blocks_;
      current_.reserve(BLOCK);
      return !failure_;
    }
    if (free_.empty() && !worker_.joinable()) {
      lock.unlock();
      write_waiting();
      lock.lock();
    }
    returned_.wait(lock, [this] { return !free_.empty() || failure_; });
    if (failure_) return false;
    current_ = std::move(free_.back());
    free_.pop_back();
    return true;
  }

  bool hand_over(bool more_to_come) {
    {
      std::lock_guard lock(mutex_);
      if (failure_) return false;
      full_.push_back(std::move(current_));
    }
    current_ = {};
    if (more_to_come && !worker_.joinable() && !no_thread_) {
      try {
        worker_ = std::thread([this] { work(); });
      } catch (const std::system_error&) {
        no_thread_ = true;
      }
    }
    ready_.notify_one();
    return true;
  }

  // Hashes and writes one block; the reason when the write failed.
  std::optional<std::string> write_block(const std::vector<char>& block) {
    sha_.update(block.data(), block.size());
    errno = 0;
    out_.write(block.data(), static_cast<std::streamsize>(block.size()));
    if (out_) return std::nullopt;
    return errno_text(errno);
  }

  // Takes the blocks waiting in turn; the worker waits for more until it is told to close.
  void write_waiting(bool wait_for_more = false) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (wait_for_more) ready_.wait(lock, [this] { return !full_.empty() || closing_; });
      if (full_.empty()) return;
      std::vector<char> block = std::move(full_.front());
      full_.pop_front();
      const bool skip = failure_.has_value();  // after a failed write the rest is only returned
      lock.unlock();
      std::optional<std::string> failed = skip ? std::nullopt : write_block(block);
      block.clear();
      lock.lock();
      if (failed) failure_ = std::move(failed);
      free_.push_back(std::move(block));
      returned_.notify_one();
    }
  }

  void work() { write_waiting(true); }

  std::ofstream& out_;
  platform::Sha256 sha_;
  std::mutex mutex_;
  std::condition_variable ready_, returned_;
  std::deque<std::vector<char>> full_;
  std::vector<std::vector<char>> free_;
  std::vector<char> current_;
  int blocks_ = 0;
  bool closing_ = false, finished_ = false, no_thread_ = false;
  std::optional<std::string> failure_;  // the first write that failed
  std::thread worker_;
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
  // Whatever the failure, a partial file would only fill the disk: it goes.
  auto fail = [&](std::string text) -> MaybeError {
    out.close();
    std::error_code ec;
    fs::remove(destination, ec);
    return text;
  };

  HashingWriter writer(out);
  std::uint64_t written = 0;
  std::optional<std::string> stop;
  MaybeError failed = response->read_each([&](std::span<const char> piece) {
    if (max_size && piece.size() > *max_size - written) {
      stop = url + ": " + platform::body_limit_text(*max_size);
      return false;
    }
    written += piece.size();
    if (!writer.add(piece)) return false;
    if (progress) progress->add_done(piece.size());
    return true;
  });
  if (auto write_failed = writer.finish()) return fail(*write_failed);
  if (stop) return fail(*stop);
  if (failed) return fail(url + ": " + *failed);
  errno = 0;
  out.close();
  if (out.fail()) return fail(errno_text(errno));

  if (ascii_iequals(to_hex(writer.digest()), expected_sha256)) return std::nullopt;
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
