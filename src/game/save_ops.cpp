#include "game/save_ops.h"

#include <cerrno>
#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/crypto.h"
#include "platform/fs_ops.h"

namespace orv::save_ops {

namespace {

std::mutex hook_mu;
FaultHook& hook_slot() {
  static FaultHook hook;
  return hook;
}

std::optional<std::string> injected(std::string_view op, const fs::path& path) {
  std::lock_guard lock(hook_mu);
  if (!hook_slot()) return std::nullopt;
  return hook_slot()(op, path);
}

std::string errno_text(int fallback) {
  int e = errno ? errno : fallback;
  return std::error_code(e, std::generic_category()).message();
}

}  // namespace

void set_fault_hook(FaultHook hook) {
  std::lock_guard lock(hook_mu);
  hook_slot() = std::move(hook);
}

// The platform's own operations, so that a save the game holds open reads as "being used
// by another process" on Windows rather than as the C library's nearest errno text.
MaybeError copy_file(const fs::path& from, const fs::path& to) {
  if (auto e = injected("copy", to)) return e;
  if (std::error_code ec = platform::copy_file_over(from, to)) return platform::os_error_text(ec);
  return std::nullopt;
}

MaybeError rename(const fs::path& from, const fs::path& to) {
  if (auto e = injected("rename", from)) return e;
  if (std::error_code ec = platform::rename_replace(from, to)) return platform::os_error_text(ec);
  return std::nullopt;
}

MaybeError remove_file(const fs::path& path) {
  if (auto e = injected("remove", path)) return e;
  if (std::error_code ec = platform::remove_file(path)) {
    return platform::os_error_text(ec);
  }
  return std::nullopt;
}

MaybeError create_empty(const fs::path& path) {
  if (auto e = injected("create", path)) return e;
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) return std::nullopt;
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) return errno_text(EACCES);
  return std::nullopt;
}

Result<std::array<std::uint8_t, 32>> sha256(const fs::path& path) {
  if (auto e = injected("hash", path)) return err(*e);
  platform::Sha256 h;
  if (std::error_code ec = platform::read_file_pieces(path, [&h](const char* p, std::size_t n) { h.update(p, n); }))
    return err(platform::os_error_text(ec));
  return h.finish();
}

}  // namespace orv::save_ops
