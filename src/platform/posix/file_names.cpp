#include "platform/file_names.h"

#include <climits>

namespace orv::platform {

std::string file_name_case_key(std::string_view name) { return std::string(name); }

std::size_t longest_path() { return PATH_MAX - 1; }

}  // namespace orv::platform
