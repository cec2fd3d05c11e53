#include "platform/known_folders.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/fd.h"

namespace orv::platform {

namespace {

// The home folder: HOME, else the user's entry in the password database.
std::optional<std::filesystem::path> home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return std::filesystem::path(home);
  std::vector<char> buf(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return std::filesystem::path(found->pw_dir);
  return std::nullopt;
}

// A small regular file whole (what a link leads to, as the user's own configuration may be
// one); none for anything else (a FIFO, a device, a folder) or a file past `most` bytes.
std::optional<std::string> small_file(const std::filesystem::path& path, std::size_t most) {
  posix::Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > most)
    return std::nullopt;
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  text.resize(done);
  return text;
}

}  // namespace

std::optional<std::filesystem::path> desktop_folder() {
  const std::optional<std::filesystem::path> home = home_folder();
  if (!home) return std::nullopt;
  std::filesystem::path config = *home / ".config";
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') config = xdg;
  if (const std::optional<std::string> dirs = small_file(config / "user-dirs.dirs", 1 << 16))
    if (std::optional<std::filesystem::path> desktop = xdg_desktop_dir(*dirs, *home)) return desktop;
  return *home / "Desktop";
}

// The variables the C++ library's temp_directory_path reads, in its order, without its
// test that the folder exists.
Result<std::filesystem::path> temp_folder() {
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::filesystem::path(value);
  }
  return std::filesystem::path("/tmp");
}

}  // namespace orv::platform
