#pragma once
// The record of what went wrong with a file, and the system's text for an error. (Files are
// read and written through platform/owned_tree.h.)
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/result.h"

namespace orv {

namespace fs = std::filesystem;

// What went wrong with one file: the file, and the system's words for it.
struct FileError {
  fs::path path;
  std::string reason;
  // The system's code behind `reason`, where the system gave one (so a caller can tell a file
  // that another program holds from other failures); empty otherwise.
  std::error_code code;
  // "{path}: {reason}", the form in which most callers pass it on.
  std::string text() const;
  // For a text that names `file` itself: the reason alone when the error is about that
  // file, else the whole text.
  std::string text_after_naming(const fs::path& file) const;
};
using MaybeFileError = std::optional<FileError>;
// The error as text ("{path}: {reason}"), or none.
MaybeError as_text(const MaybeFileError& error);
// Writes text(), for test messages and logs.
std::ostream& operator<<(std::ostream& out, const FileError& error);

// The system's text for an error code, in English where the system allows.
std::string error_text(const std::error_code& ec);

}  // namespace orv
