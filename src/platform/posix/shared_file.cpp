#include "platform/shared_file.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::platform {

struct SharedReadFile::Impl {
  int fd = -1;
  ~Impl() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {
std::string errno_text() { return std::error_code(errno, std::system_category()).message(); }
}  // namespace

void SharedReadFile::ImplDeleter::operator()(Impl* impl) const { delete impl; }

// POSIX never locks a file against readers, writers or unlinking.
Result<SharedReadFile> SharedReadFile::open(const std::filesystem::path& path) {
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return err(errno_text());
  auto impl = std::make_unique<Impl>();
  impl->fd = fd;
  return SharedReadFile(impl.release());
}

Result<std::uint64_t> SharedReadFile::size() {
  struct stat st {};
  if (::fstat(impl_->fd, &st) != 0) return err(errno_text());
  return static_cast<std::uint64_t>(st.st_size);
}

MaybeError SharedReadFile::seek(std::uint64_t offset) {
  if (::lseek(impl_->fd, static_cast<off_t>(offset), SEEK_SET) < 0) return errno_text();
  return std::nullopt;
}

Result<std::size_t> SharedReadFile::read(std::span<char> buffer) {
  for (;;) {
    ssize_t n = ::read(impl_->fd, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return err(errno_text());
  }
}

Result<std::size_t> SharedReadFile::read_at(std::uint64_t offset, std::span<char> buffer) const {
  for (;;) {
    ssize_t n = ::pread(impl_->fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return err(errno_text());
  }
}

}  // namespace orv::platform
