#include "platform/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/fd.h"

namespace orv::platform {

struct NewFile::Impl {
  explicit Impl(int f) : fd(f) {}
  posix::Fd fd;
};

void NewFile::ImplDeleter::operator()(Impl* impl) const { delete impl; }

NewFile::Impl* NewFile::open_new(const fs::path& path, std::error_code& ec) {
  // O_EXCL: a name already there, a link included, is never opened.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    ec = posix::last_error();
    return nullptr;
  }
  return new Impl(fd);
}

std::error_code NewFile::remove_name(const fs::path& path) {
  if (::unlink(path.c_str()) != 0) return posix::last_error();
  return {};
}

std::error_code NewFile::write(const char* data, std::size_t size) {
  if (!posix::write_all(impl_->fd.get(), data, size)) return posix::last_error();
  return {};
}

std::error_code NewFile::close() {
  if (impl_->fd.get() < 0) return {};
  if (::close(impl_->fd.release()) != 0) return posix::last_error();
  return {};
}

}  // namespace orv::platform
