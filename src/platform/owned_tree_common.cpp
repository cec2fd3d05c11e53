#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "platform/owned_tree.h"

namespace orv::platform {

namespace {

TreeStepWatch& the_watch() {
  static TreeStepWatch watch;
  return watch;
}

}  // namespace

void watch_tree_steps(TreeStepWatch watch) { the_watch() = std::move(watch); }

void detail::tree_step(TreeStep step, const fs::path& path) {
  if (const TreeStepWatch& watch = the_watch()) watch(step, path);
}

bool is_tree_relative(const fs::path& relative) {
  if (relative.empty() || relative.has_root_name() || relative.has_root_directory()) return false;
  static const fs::path::string_type dots_and_spaces = fs::path(". ").native();
  bool named = false;
  for (const fs::path& part : relative) {
    const fs::path::string_type& text = part.native();
    if (text.empty()) continue;  // a doubled or a trailing separator
    if (text.find_first_not_of(dots_and_spaces) == fs::path::string_type::npos) return false;
    named = true;
  }
  return named;
}

namespace {

// A bound as the text of a refusal gives it: "64 KiB", "1 MiB", or bytes.
std::string bound_text(std::uint64_t bound) {
  if (bound >= MIB && bound % MIB == 0) return std::to_string(bound / MIB) + " MiB";
  if (bound >= KIB && bound % KIB == 0) return std::to_string(bound / KIB) + " KiB";
  return std::to_string(bound) + " bytes";
}

FileError too_large(const fs::path& path, std::uint64_t bound) {
  return FileError{path, "larger than the " + bound_text(bound) + " such a file may hold; it was not read",
                   std::make_error_code(std::errc::file_too_large)};
}

}  // namespace

Result<std::string, FileError> OwnedTree::read_file(const fs::path& relative, std::uint64_t bound) const {
  Result<TreeFile, FileError> file = open_read(relative);
  if (!file) return file.error();
  Result<std::uint64_t, FileError> size = file->size();
  if (!size) return size.error();
  if (*size > bound) return too_large(file->path(), bound);
  // Room for the whole file and one byte more, which shows whether it grew meanwhile.
  std::string data(static_cast<std::size_t>(*size) + 1, '\0');
  std::size_t have = 0;
  for (;;) {
    if (have == data.size()) {
      if (have > bound) return too_large(file->path(), bound);
      data.resize(static_cast<std::size_t>(std::min<std::uint64_t>(bound + 1, have * 2 + 4096)));
    }
    Result<std::size_t, FileError> got = file->read(data.data() + have, data.size() - have);
    if (!got) return got.error();
    if (*got == 0) break;
    have += *got;
  }
  if (have > bound) return too_large(file->path(), bound);
  data.resize(have);
  return data;
}

MaybeFileError OwnedTree::read_pieces(const fs::path& relative, std::size_t piece_size,
                                      const std::function<void(const char*, std::size_t)>& piece) const {
  Result<TreeFile, FileError> file = open_read(relative);
  if (!file) return file.error();
  std::vector<char> buffer(std::max<std::size_t>(piece_size, 1));
  for (;;) {
    Result<std::size_t, FileError> got = file->read(buffer.data(), buffer.size());
    if (!got) return got.error();
    if (*got == 0) return std::nullopt;
    piece(buffer.data(), *got);
  }
}

}  // namespace orv::platform
