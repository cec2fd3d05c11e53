#include "core/fetch.h"

#include <chrono>

#include "core/http_client.h"
#include "core/paths.h"

namespace orv {

std::string manifest_request_url(std::string_view manifest_url, std::uint64_t seconds) {
  char separator = manifest_url.find('?') != std::string_view::npos ? '&' : '?';
  return std::string(manifest_url) + separator + "t=" + std::to_string(seconds);
}

namespace {

std::uint64_t unix_seconds() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

}  // namespace

Result<Manifest> fetch_manifest(std::string_view manifest_url, const fs::path& install_dir) {
  std::string url = manifest_request_url(manifest_url, unix_seconds());
  auto client = http_agent();
  auto response = client.get(url);
  if (!response) return err("could not reach the release server: " + response.error());
  auto body = response->read_all(MANIFEST_BODY_LIMIT);
  if (!body) return err("release manifest is invalid: " + body.error());
  auto manifest = parse_manifest(*body);
  if (!manifest) return err("release manifest is invalid: " + json_error_text(manifest.error()));
  if (manifest->format > 1)
    return err("this release needs a newer launcher (manifest format " + std::to_string(manifest->format) + ")");
  if (!joins_inside(install_dir, manifest->profile))
    return err("release manifest is invalid: the profile " + manifest->profile + " is not a path inside the install");
  return std::move(manifest).value();
}

}  // namespace orv
