#include "base/files.h"

#include <fstream>
#include <iterator>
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

Result<std::string, FileError> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code ec;
    if (!fs::exists(path, ec))
      return FileError{path, error_text(std::make_error_code(std::errc::no_such_file_or_directory))};
    return FileError{path, "could not open for reading"};
  }
  // istream::read turns a failing read (a folder where the file should be, a disk
  // error part-way) into badbit; a streambuf iterator would let the library's
  // exception escape instead.
  std::string data;
  // Room for the whole file at once: growing by doubling copied a large one several times.
  std::error_code size_ec;
  const std::uintmax_t expected = fs::file_size(path, size_ec);
  if (!size_ec && expected < (std::uintmax_t{1} << 31)) data.reserve(static_cast<std::size_t>(expected));
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    data.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (in.eof()) break;
  }
  if (in.bad()) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return FileError{path, error_text(std::make_error_code(std::errc::is_a_directory))};
    return FileError{path, "read failed"};
  }
  return data;
}

}  // namespace orv
