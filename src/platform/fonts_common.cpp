#include <cstdint>
#include <system_error>

#include "platform/fonts.h"
#include "platform/owned_tree.h"

namespace orv::platform {

namespace {

// More than any font file of a system holds (a large CJK collection is some 30 MiB).
constexpr std::uint64_t FONT_FILE_BOUND = 128 * MIB;

}  // namespace

std::optional<std::string> read_font_file(const fs::path& file) {
  // The system's font folders are the system's own: a link among them (as font packages make)
  // is followed to the file it names, which is then read as any other.
  std::error_code ec;
  const fs::path real = fs::canonical(file, ec);
  if (ec || !real.has_parent_path()) return std::nullopt;
  Result<OwnedTree, FileError> folder = OwnedTree::open(real.parent_path());
  if (!folder) return std::nullopt;
  Result<std::string, FileError> bytes = folder->read_file(real.filename(), FONT_FILE_BOUND);
  if (!bytes) return std::nullopt;
  return std::move(bytes.value());
}

}  // namespace orv::platform
