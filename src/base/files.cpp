#include "base/files.h"

#include <ostream>

#include "base/utf8.h"

namespace orv {

std::string error_text(const std::error_code& ec) { return ec.message(); }

std::string FileError::text() const { return path_text(path) + ": " + reason; }

std::string FileError::text_after_naming(const fs::path& file) const { return path == file ? reason : text(); }

MaybeError as_text(const MaybeFileError& error) {
  if (!error) return std::nullopt;
  return error->text();
}

std::ostream& operator<<(std::ostream& out, const FileError& error) { return out << error.text(); }

}  // namespace orv
