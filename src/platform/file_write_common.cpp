#include "platform/file_tree.h"
#include "platform/file_write.h"

namespace orv::platform {

NewFile::NewFile(Impl* impl) : impl_(impl) {}
NewFile::NewFile(NewFile&&) noexcept = default;
NewFile& NewFile::operator=(NewFile&&) noexcept = default;
NewFile::~NewFile() = default;

Result<NewFile, std::error_code> NewFile::create(const fs::path& path) {
  std::error_code ec;
  Impl* impl = open_new(path, ec);
  if (!impl && entry_exists(path)) {
    if (std::error_code removed = remove_name(path)) return removed;
    impl = open_new(path, ec);
  }
  if (!impl) return ec;
  return NewFile(impl);
}

}  // namespace orv::platform
