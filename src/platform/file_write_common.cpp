#include <thread>

#include "base/utf8.h"
#include "platform/file_tree.h"
#include "platform/file_write.h"
#include "platform/fs_ops.h"
#include "platform/owned_tree.h"

namespace orv::platform {

std::error_code rename_retrying(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  for (const std::chrono::milliseconds wait : IN_USE_WAITS) {
    ec = rename_replace(from, to);
    if (!ec || !is_in_use_error(ec)) return ec;
    // A folder in the way answers "access denied" on Windows, and will go on doing so.
    std::error_code info_ec;
    const std::optional<EntryInfo> there = entry_info(to, info_ec);
    if (there && there->kind == EntryKind::Folder) return ec;
    std::this_thread::sleep_for(wait);
  }
  return rename_replace(from, to);
}

std::error_code create_file_new(const fs::path& path, std::string_view bytes) {
  std::error_code ec = write_new_file(path, bytes);
  if (!ec || !entry_exists(path)) return ec;
  // Something holds the name: the file is made beside it, then takes the name by a rename.
  const std::uint64_t seed = system_time_precise();
  fs::path fresh;
  for (std::uint64_t n = 0;; ++n) {
    fresh = path;
    fresh += ".";
    fresh += std::to_string((seed + n) % 1000000);
    ec = write_new_file(fresh, bytes);
    if (!ec) break;
    if (!entry_exists(fresh) || n == 100) return ec;
  }
  ec = rename_retrying(fresh, path);
  if (ec) (void)remove_file(fresh);
  return ec;
}

NewFile::NewFile(Impl* impl) : impl_(impl) {}
NewFile::NewFile(NewFile&&) noexcept = default;
NewFile& NewFile::operator=(NewFile&&) noexcept = default;
NewFile::~NewFile() = default;

Result<NewFile, std::error_code> NewFile::create(const fs::path& path) {
  std::error_code ec;
  Impl* impl = open_new(path, ec);
  if (!impl && entry_exists(path)) {
    // What holds the name goes, as a name: a link, never what it leads to.
    if (std::error_code removed = remove_file(path)) return removed;
    impl = open_new(path, ec);
  }
  if (!impl) return ec;
  return NewFile(impl);
}

std::error_code create_own_folder(const fs::path& path) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) return ec;
  fs::create_directory(path, ec);
  const std::optional<EntryInfo> there = entry_info(path, ec);
  if (!there) return ec;
  if (there->kind != EntryKind::Folder) return not_own_folder_error(there->kind == EntryKind::Link);
  return {};
}

MaybeFileError write_file_atomic(const fs::path& target, std::string_view bytes, std::string_view suffix) {
  fs::path tmp = target;
  tmp += u8path(suffix);
  if (std::error_code ec = create_file_new(tmp, bytes)) return FileError{tmp, os_error_text(ec)};
  // The new file takes the permission bits of the one it replaces (a settings file the
  // player keeps private stays private, an executable stays executable); a file that was
  // not there, or a read-only one, leaves the defaults, so the temporary can always go.
  std::error_code ec;
  const fs::file_status old = fs::symlink_status(target, ec);
  if (!ec && fs::is_regular_file(old) && (old.permissions() & fs::perms::owner_write) != fs::perms::none)
    fs::permissions(tmp, old.permissions(), fs::perm_options::replace, ec);
  if (std::error_code failed = rename_retrying(tmp, target)) {
    (void)remove_file(tmp);
    return FileError{target, os_error_text(failed)};
  }
  return std::nullopt;
}

}  // namespace orv::platform
