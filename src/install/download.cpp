#include "install/download.h"

#include <cerrno>
#include <fstream>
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

  // Each piece is hashed and written where the client received it: no copy between.
  platform::Sha256 sha;
  std::uint64_t written = 0;
  std::optional<std::string> stop;
  MaybeError failed = response->read_each([&](std::span<const char> piece) {
    if (max_size && piece.size() > *max_size - written) {
      stop = url + ": " + platform::body_limit_text(*max_size);
      return false;
    }
    written += piece.size();
    sha.update(piece.data(), piece.size());
    errno = 0;
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (!out) {
      stop = errno_text(errno);
      return false;
    }
    if (progress) progress->add_done(piece.size());
    return true;
  });
  if (stop) return fail(*stop);
  if (failed) return fail(url + ": " + *failed);
  errno = 0;
  out.close();
  if (out.fail()) return fail(errno_text(errno));

  if (ascii_iequals(to_hex(sha.finish()), expected_sha256)) return std::nullopt;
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
