#include "platform/known_folders.h"

namespace orv::platform {

std::optional<std::filesystem::path> desktop_folder() { return std::nullopt; }

}  // namespace orv::platform
