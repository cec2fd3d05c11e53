#include "platform/file_write.h"

#include <windows.h>

namespace orv::platform {

namespace {
std::error_code last_error() { return std::error_code(static_cast<int>(::GetLastError()), std::system_category()); }

// Writes all `size` bytes, past short writes.
std::error_code write_all(HANDLE h, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD put = 0;
    const DWORD chunk = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
    if (!::WriteFile(h, data, chunk, &put, nullptr)) return last_error();
    data += put;
    size -= put;
  }
  return {};
}
}  // namespace

struct NewFile::Impl {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Impl() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};

void NewFile::ImplDeleter::operator()(Impl* impl) const { delete impl; }

NewFile::Impl* NewFile::open_new(const fs::path& path, std::error_code& ec) {
  // CREATE_NEW: a name already there, a link included, is never opened.
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ec = last_error();
    return nullptr;
  }
  auto* impl = new Impl;
  impl->h = h;
  return impl;
}

std::error_code NewFile::remove_name(const fs::path& path) {
  if (!::DeleteFileW(path.c_str())) return last_error();
  return {};
}

std::error_code NewFile::write(const char* data, std::size_t size) { return write_all(impl_->h, data, size); }

std::error_code NewFile::close() {
  if (impl_->h == INVALID_HANDLE_VALUE) return {};
  const HANDLE h = impl_->h;
  impl_->h = INVALID_HANDLE_VALUE;
  if (!::CloseHandle(h)) return last_error();
  return {};
}

}  // namespace orv::platform
