#include "install/install_lock.h"

#include <system_error>

#include "base/utf8.h"
#include "platform/fs_ops.h"

namespace orv {

fs::path install_lock_path(const fs::path& install_dir) { return install_dir / ".orvandel" / "lock"; }

Result<InstallLock> lock_install(const fs::path& install_dir) {
  const fs::path file = install_lock_path(install_dir);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return err(path_text(file.parent_path()) + ": " + platform::os_error_text(ec));
  InstallLock lock;
  switch (lock.lock_.try_lock(file, ec)) {
    case platform::FileLock::Outcome::Locked:
      return lock;
    case platform::FileLock::Outcome::HeldElsewhere:
      return err(INSTALL_BUSY_TEXT);
    case platform::FileLock::Outcome::Failed:
      break;
  }
  return err(path_text(file) + ": " + platform::os_error_text(ec));
}

}  // namespace orv
