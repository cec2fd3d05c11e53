// Decisions on Windows file attributes, kept apart from the system calls so that both
// builds test them. The values are those of the Windows headers.
#include "platform/file_tree.h"
#include "platform/fs_ops.h"

namespace orv::platform {

namespace {

constexpr std::uint32_t ATTRIBUTE_READONLY = 0x1;
constexpr std::uint32_t ATTRIBUTE_DIRECTORY = 0x10;
constexpr std::uint32_t ATTRIBUTE_DEVICE = 0x40;
constexpr std::uint32_t ATTRIBUTE_NORMAL = 0x80;  // no attribute at all, said alone
constexpr std::uint32_t ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr std::uint32_t REPARSE_TAG_NAME_SURROGATE = 0x20000000;  // IsReparseTagNameSurrogate
constexpr std::uint32_t FILE_NOT_FOUND = 2;
constexpr std::uint32_t PATH_NOT_FOUND = 3;
constexpr std::size_t MAX_PATH_UNITS = 260;         // MAX_PATH, its closing NUL included
constexpr std::size_t EXTENDED_PATH_UNITS = 32767;  // the longest path in the \\?\ form

}  // namespace

EntryKind windows_entry_kind(std::uint32_t attributes, std::uint32_t reparse_tag) {
  if ((attributes & ATTRIBUTE_REPARSE_POINT) && (reparse_tag & REPARSE_TAG_NAME_SURROGATE)) return EntryKind::Link;
  if (attributes & ATTRIBUTE_DIRECTORY) return EntryKind::Folder;
  if (attributes & ATTRIBUTE_DEVICE) return EntryKind::Other;
  return EntryKind::File;
}

std::optional<std::uint32_t> windows_attributes_for_replacing(std::uint32_t attributes) {
  if (attributes & ATTRIBUTE_DIRECTORY) return std::nullopt;
  return windows_attributes_for_removing(attributes);
}

std::optional<std::uint32_t> windows_attributes_for_removing(std::uint32_t attributes) {
  if (!(attributes & ATTRIBUTE_READONLY)) return std::nullopt;
  const std::uint32_t rest = attributes & ~ATTRIBUTE_READONLY;
  return rest ? rest : ATTRIBUTE_NORMAL;
}

bool windows_not_found_is_absent(std::uint32_t code, std::size_t units, bool extended, bool folder_known) {
  if (code != FILE_NOT_FOUND && code != PATH_NOT_FOUND) return false;
  if (units >= (extended ? EXTENDED_PATH_UNITS : MAX_PATH_UNITS)) return false;
  return code == FILE_NOT_FOUND || !folder_known;
}

}  // namespace orv::platform
