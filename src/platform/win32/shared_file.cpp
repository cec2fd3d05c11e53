#include "platform/shared_file.h"

#include <windows.h>

#include "platform/fs_ops.h"

namespace orv::platform {

struct SharedReadFile::Impl {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Impl() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};

namespace {
std::string last_error_text() {
  return os_error_text(std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
}
}  // namespace

void SharedReadFile::ImplDeleter::operator()(Impl* impl) const { delete impl; }

Result<SharedReadFile> SharedReadFile::open(const std::filesystem::path& path) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return err(last_error_text());
  auto impl = std::make_unique<Impl>();
  impl->h = h;
  return SharedReadFile(impl.release());
}

Result<std::uint64_t> SharedReadFile::size() {
  LARGE_INTEGER n{};
  if (!::GetFileSizeEx(impl_->h, &n)) return err(last_error_text());
  return static_cast<std::uint64_t>(n.QuadPart);
}

MaybeError SharedReadFile::seek(std::uint64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(impl_->h, to, nullptr, FILE_BEGIN)) return last_error_text();
  return std::nullopt;
}

namespace {
// One ReadFile of up to 256 MiB, at the file's position or at the one `at` gives.
Result<std::size_t> read_once(HANDLE h, std::span<char> buffer, OVERLAPPED* at) {
  DWORD got = 0;
  DWORD want = buffer.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(buffer.size());
  if (!::ReadFile(h, buffer.data(), want, &got, at)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return std::size_t{0};
    return err(last_error_text());
  }
  return static_cast<std::size_t>(got);
}
}  // namespace

Result<std::size_t> SharedReadFile::read(std::span<char> buffer) { return read_once(impl_->h, buffer, nullptr); }

// A synchronous handle reads at the offset an OVERLAPPED record gives; the system
// keeps reads of one handle from different threads apart.
Result<std::size_t> SharedReadFile::read_at(std::uint64_t offset, std::span<char> buffer) const {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return read_once(impl_->h, buffer, &at);
}

}  // namespace orv::platform
