#include "install/install_lock.h"

#include "base/utf8.h"
#include "platform/file_tree.h"
#include "platform/file_write.h"
#include "platform/fs_ops.h"

namespace orv {

Result<InstallLock> take_lock(const fs::path& file, bool remove_file) {
  InstallLock lock;
  lock.remove_file_ = remove_file;
  std::error_code ec;
  switch (lock.lock_.try_lock(file, ec)) {
    case platform::FileLock::Outcome::Locked: return lock;
    case platform::FileLock::Outcome::HeldElsewhere: return err(INSTALL_BUSY_TEXT);
    case platform::FileLock::Outcome::Failed: break;
  }
  return err(path_text(file) + ": " + platform::os_error_text(ec));
}

fs::path install_lock_path(const fs::path& install_dir) { return install_dir / ".orvandel" / "lock"; }

Result<InstallLock> lock_install(const fs::path& install_dir) {
  const fs::path file = install_lock_path(install_dir);
  if (std::error_code ec = platform::create_own_folder(file.parent_path()))
    return err(path_text(file.parent_path()) + ": " + platform::os_error_text(ec));
  return take_lock(file, false);
}

fs::path launcher_lock_path(const fs::path& launcher_dir) { return launcher_dir / "orvandel-launcher.lock"; }

Result<InstallLock> lock_launcher_folder(const fs::path& launcher_dir) {
  return take_lock(launcher_lock_path(launcher_dir), true);
}

std::error_code remove_state_folder(const fs::path& install_dir, InstallLock& lock,
                                    const std::optional<std::string>& keep) {
  const fs::path folder = install_dir / ".orvandel";
  const fs::path lock_file = install_lock_path(install_dir);
  std::error_code first;
  if (std::optional<std::vector<platform::FolderEntry>> listed = platform::list_folder(folder)) {
    for (const platform::FolderEntry& e : *listed) {
      const fs::path p = folder / e.name;
      if (p == lock_file || (keep && path_text(e.name) == *keep)) continue;
      std::error_code ec = platform::remove_tree(p);
      if (ec && !first) first = ec;
    }
  }
  lock.release_and_remove();
  if (keep) return first;
  std::error_code ec = platform::remove_tree(folder);
  return first ? first : ec;
}

}  // namespace orv
