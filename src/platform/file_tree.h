#pragma once
// Looking at entries without ever following a link: a symbolic link or a junction is an entry
// of its own, never the thing it points to. Every error is the operating system's own code.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace orv::platform {

namespace fs = std::filesystem;

// What an entry is; Other is anything else a folder listing may show (a device, a pipe).
enum class EntryKind { File, Folder, Link, Other };

struct EntryInfo {
  EntryKind kind = EntryKind::File;
  std::uint64_t size = 0;  // a link's own size, never its target's
  // The last write, in 100-nanosecond steps since 1601-01-01 UTC (0 where it was not read).
  std::uint64_t write_time = 0;
};

// One name in a folder and what it is, as the listing itself tells (readdir's d_type,
// FindFirstFile's attributes and reparse tag), so a walk needs no call per entry. A
// symbolic link or a junction is a Link, never followed (windows_entry_kind below).
struct FolderEntry {
  fs::path name;
  EntryKind kind = EntryKind::Other;
};

// The entry itself (lstat; GetFileAttributesExW, with windows_entry_kind below). None when
// it cannot be read; `ec` then says why.
std::optional<EntryInfo> entry_info(const fs::path& path, std::error_code& ec);
// True unless the system says nothing is there (an entry it cannot read still counts; a
// name it cannot take, or one too long for it, does not).
bool entry_exists(const fs::path& path);
// What a Windows entry is, from its attributes and its reparse tag (read only when the
// attributes hold FILE_ATTRIBUTE_REPARSE_POINT). Only a name surrogate is a link (a
// symbolic link, a junction: IsReparseTagNameSurrogate); any other reparse point, such as
// a cloud file's placeholder, is the ordinary file or folder it stands for. A pure
// decision, so both builds test it.
EntryKind windows_entry_kind(std::uint32_t attributes, std::uint32_t reparse_tag);

// The attributes a Windows entry is given when the system refuses to remove it while it
// carries the read-only mark, as it does for files and, on NTFS, for folders and links to
// folders alike: the same without that mark. None when it carries no such mark. A pure
// decision, so both builds test it.
std::optional<std::uint32_t> windows_attributes_for_removing(std::uint32_t attributes);

// Whether a Windows call's "not found" answer (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND)
// says that nothing is under the name: not when the path (`units` UTF-16 units as the call was
// given it, `extended` when in the `\\?\` form) is longer than the call takes, nor when it is
// "path not found" for a name in a folder known to be there; the system could not reach the
// name then, and its answer is an error. A pure decision, so both builds test it.
bool windows_not_found_is_absent(std::uint32_t code, std::size_t units, bool extended, bool folder_known);

// What a link holds (its target text; Windows: its reparse data), for comparing two links.
std::optional<std::string> link_content(const fs::path& link);

}  // namespace orv::platform
