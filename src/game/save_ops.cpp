#include "game/save_ops.h"

#include <cerrno>
#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/crypto.h"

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

MaybeError copy_file(const fs::path& from, const fs::path& to) {
  if (auto e = injected("copy", to)) return e;
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) return ec.message();
  return std::nullopt;
}

MaybeError rename(const fs::path& from, const fs::path& to) {
  if (auto e = injected("rename", from)) return e;
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) return ec.message();
  return std::nullopt;
}

MaybeError remove_file(const fs::path& path) {
  if (auto e = injected("remove", path)) return e;
  std::error_code ec;
  if (!fs::remove(path, ec)) {
    if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    return ec.message();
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
  std::error_code ec;
  if (fs::is_directory(path, ec)) return err(std::make_error_code(std::errc::is_a_directory).message());
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return err(errno_text(EACCES));
  platform::Sha256 h;
  std::vector<char> buf(1 << 20);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    if (in.gcount() > 0) h.update(buf.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return err(std::make_error_code(std::errc::io_error).message());
  return h.finish();
}

}  // namespace orv::save_ops
