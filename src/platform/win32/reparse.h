#pragma once
// What an entry is on Windows, asked of the system (windows_entry_kind decides).
#include <filesystem>

#include "platform/file_tree.h"

namespace orv::platform::win {

// `attributes` are the entry's own (GetFileAttributesW). The reparse tag of a reparse
// point is read from the entry itself, never from what it points to; one that cannot be
// read counts as a link, which is never entered or followed.
EntryKind entry_kind(const std::filesystem::path& path, unsigned long attributes);

}  // namespace orv::platform::win
