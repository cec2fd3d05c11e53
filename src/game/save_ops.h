#pragma once
// The file operations the save tools are built from. Each one can be made to fail on
// purpose through a hook, so tests can break every step of a multi-step change and
// check that the player's files all come back.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orv::save_ops {

namespace fs = std::filesystem;

// Given the operation ("copy", "rename", "remove", "create", "hash") and its main path,
// gives an error text to fail it with, or none to let it run.
using FaultHook = std::function<std::optional<std::string>(std::string_view op, const fs::path& path)>;

// Installs a hook (an empty one removes it). Meant for tests; nothing else sets it.
void set_fault_hook(FaultHook hook);

// Every error is the system's text alone.
MaybeError copy_file(const fs::path& from, const fs::path& to);  // replaces `to`
MaybeError rename(const fs::path& from, const fs::path& to);     // replaces `to` when it is a file
MaybeError remove_file(const fs::path& path);                    // a missing file is an error
MaybeError create_empty(const fs::path& path);                   // keeps an existing file
Result<std::array<std::uint8_t, 32>> sha256(const fs::path& path);

}  // namespace orv::save_ops
