#pragma once
// The system's own rules for the names of files: the form in which two spellings of one
// name are equal, and how long a path its calls take.
#include <cstddef>
#include <string>
#include <string_view>

namespace orv::platform {

// `name` (UTF-8) in the form that every spelling of it which the system takes for the same
// file shares. Windows compares file names ignoring case by its own upper-case table (the
// ordinal comparison of file names), under which "ſ" and "S" are one name while the Kelvin
// sign and "k" are two: there the name comes back upper-cased by that table. Other systems
// tell names apart by every byte, and the name comes back as it is.
std::string file_name_case_key(std::string_view name);

// The longest full path the system's file calls take, in the units of its own paths (bytes
// of a path on Linux, PATH_MAX less its NUL; UTF-16 units on Windows, 32,767 less the
// "\\?\" that takes a path past MAX_PATH, and its NUL).
std::size_t longest_path();

}  // namespace orv::platform
