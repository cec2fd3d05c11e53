#include "install/download.h"

#include <atomic>
#include <cstring>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "base/utf8.h"
#include "core/display_text.h"
#include "core/http_client.h"
#include "platform/crypto.h"
#include "platform/work_lane.h"

namespace orv {

namespace {

// Hashes and writes a download beside the network: the receiving thread only copies each
// piece into one of a few large blocks, and one lane hashes the blocks while another
// writes them, so receiving, hashing and writing all run at once instead of one after
// another. A body that fits in one block (most files of a release) is hashed and written
// on the receiving thread at the end, with no thread started.
class HashingWriter {
 public:
  explicit HashingWriter(platform::TreeFile& out) : out_(out) {}
  ~HashingWriter() { (void)finish(); }

  // False once a write failed; finish() then tells why.
  bool add(std::span<const char> piece) {
    while (!piece.empty()) {
      if (failed_) return false;
      if (current_.empty()) current_ = blocks_.next();
      const std::size_t n = std::min(piece.size(), current_.size() - filled_);
      std::memcpy(current_.data() + filled_, piece.data(), n);
      filled_ += n;
      piece = piece.subspan(n);
      if (filled_ == current_.size()) hand_over();
    }
    return !failed_;
  }

  // Hashes and writes what is left and waits for it; the reason when a write failed.
  std::optional<std::string> finish() {
    if (finished_) return failure_;
    finished_ = true;
    if (!handed_over_) {
      // Nothing has gone to the lanes: the one block is done here.
      std::span<const char> rest(current_.data(), filled_);
      sha_.update(rest.data(), rest.size());
      write(rest);
    } else {
      if (filled_ > 0) hand_over();
      hash_lane_.wait_all();
      write_lane_.wait_all();
    }
    return failure_;
  }

  // The SHA-256 of everything added, once finish() has returned.
  std::array<std::uint8_t, 32> digest() { return sha_.finish(); }

 private:
  static constexpr std::size_t BLOCK = std::size_t(1) << 20;
  static constexpr std::size_t BLOCKS = 8;

  void hand_over() {
    std::span<const char> block(current_.data(), filled_);
    blocks_.read_by(hash_lane_, hash_lane_.post([this, block] { sha_.update(block.data(), block.size()); }));
    blocks_.read_by(write_lane_, write_lane_.post([this, block] { write(block); }));
    handed_over_ = true;
    current_ = {};
    filled_ = 0;
  }

  // Runs on the writing lane (or at the end on the receiving thread); after a failed
  // write the rest is let go.
  void write(std::span<const char> block) {
    if (failed_ || block.empty()) return;
    const MaybeFileError e = out_.write(block.data(), block.size());
    if (!e) return;
    failure_ = e->text_after_naming(out_.path());
    failed_ = true;
  }

  platform::TreeFile& out_;
  platform::Sha256 sha_;
  std::optional<std::string> failure_;  // the first write that failed, set by the writing lane
  std::atomic<bool> failed_ = false;
  platform::BufferRing blocks_{BLOCKS, BLOCK};
  std::span<char> current_;
  std::size_t filled_ = 0;
  bool handed_over_ = false, finished_ = false;
  // Last, so they finish their tasks before the blocks and the digest go.
  platform::WorkLane hash_lane_, write_lane_;
};

}  // namespace

MaybeError download_file(const std::string& url, const platform::OwnedTree& tree, const fs::path& relative,
                         std::string_view expected_sha256, std::optional<BodySize> size,
                         const JobProgressRef& progress) {
  return download_file(client_settings(RequestKind::Download), url, tree, relative, expected_sha256, size, progress);
}

MaybeError download_file(const std::string& url, const fs::path& destination, std::string_view expected_sha256,
                         std::optional<BodySize> size, const JobProgressRef& progress) {
  return download_file(client_settings(RequestKind::Download), url, destination, expected_sha256, size, progress);
}

MaybeError download_file(const platform::HttpSettings& settings, const std::string& url, const fs::path& destination,
                         std::string_view expected_sha256, std::optional<BodySize> size,
                         const JobProgressRef& progress) {
  const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open_or_create(folder);
  if (!tree) return tree.error().reason;
  return download_file(settings, url, *tree, destination.filename(), expected_sha256, size, progress);
}

MaybeError download_file(const platform::HttpSettings& settings, const std::string& url,
                         const platform::OwnedTree& tree, const fs::path& relative, std::string_view expected_sha256,
                         std::optional<BodySize> size, const JobProgressRef& progress) {
  if (relative.has_parent_path()) {
    if (MaybeFileError e = tree.make_folders(relative.parent_path())) return e->reason;
  }

  platform::HttpClient client(settings);
  auto response = client.get(url);
  if (!response) return url + ": " + response.error();

  Result<platform::TreeFile, FileError> created = create_own_file(tree, relative);
  if (!created) return created.error().text();
  // Whatever the failure, a partial file would only fill the disk: it goes with the file,
  // which removes a new file that was never committed.
  std::optional<platform::TreeFile> out(std::move(*created));
  auto fail = [&](std::string text) -> MaybeError {
    out.reset();
    return text;
  };

  HashingWriter writer(*out);
  std::uint64_t written = 0;
  std::optional<std::string> stop;
  MaybeError failed = response->read_each([&](std::span<const char> piece) {
    // A body longer than the release's file cannot be that file: it ends here, before it
    // fills the disk, as the digest check would have ended it.
    if (size && piece.size() > size->bytes - written) {
      stop = url + ": checksum mismatch, download corrupted";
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
  if (size && size->exact && written != size->bytes) return fail(url + ": checksum mismatch, download corrupted");
  if (!ascii_iequals(to_hex(writer.digest()), expected_sha256))
    return fail(url + ": checksum mismatch, download corrupted");
  // Not flushed: what is downloaded is checked before anything relies on it.
  if (MaybeFileError closed = out->commit(false)) return fail(closed->text_after_naming(out->path()));
  return std::nullopt;
}

Result<platform::TreeFile, FileError> create_own_file(const platform::OwnedTree& tree, const fs::path& relative) {
  // Most names are free (staging starts empty): the name is cleared only when it is taken.
  Result<platform::TreeFile, FileError> created = tree.create_new(relative);
  if (created) return created;
  if (MaybeFileError e = tree.remove(relative)) return *e;
  return tree.create_new(relative);
}

Result<std::string> sha256_file(const platform::OwnedTree& tree, const fs::path& relative) {
  platform::Sha256 sha;
  if (MaybeFileError e = tree.read_pieces(relative, DIGEST_PIECE_SIZE,
                                          [&sha](const char* piece, std::size_t size) { sha.update(piece, size); }))
    return err(std::move(e->reason));
  return to_hex(sha.finish());
}

std::string with_cache_buster(std::string_view url, std::string_view digest) {
  char separator = url.find('?') != std::string_view::npos ? '&' : '?';
  return std::string(url) + separator + "v=" + std::string(digest.substr(0, 16));
}

}  // namespace orv
