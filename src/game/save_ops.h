#pragma once
// The file operations the save tools are built from, each in a tree opened on a folder the
// caller trusts (an account's save folder, the install) with a path relative to it. Each one
// can be made to fail on purpose through a hook, so tests can break every step of a
// multi-step change and check that the player's files all come back.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/owned_tree.h"

namespace orv::save_ops {

namespace fs = std::filesystem;
using platform::OwnedTree;

// Given the operation ("copy", "rename", "remove", "create", "hash") and its main path (the
// tree's folder joined with the relative path), gives an error text to fail it with, or
// none to let it run.
using FaultHook = std::function<std::optional<std::string>(std::string_view op, const fs::path& path)>;

// Installs a hook (an empty one removes it). Meant for tests; nothing else sets it.
void set_fault_hook(FaultHook hook);

// Every error is the system's text alone. None of them goes through a link: a link under a
// source is refused, one under a target is replaced as a name.
MaybeError copy_file(const OwnedTree& from_tree, const fs::path& from, const OwnedTree& to_tree,
                     const fs::path& to);                                            // replaces `to`
MaybeError rename(const OwnedTree& tree, const fs::path& from, const fs::path& to);  // replaces `to` when it is a file
MaybeError remove_file(const OwnedTree& tree, const fs::path& path);                 // nothing there is fine
// Keeps an existing file; anything else under the name (a link) is replaced by the new one.
MaybeError create_empty(const OwnedTree& tree, const fs::path& path);
Result<std::array<std::uint8_t, 32>> sha256(const OwnedTree& tree, const fs::path& path);

}  // namespace orv::save_ops
