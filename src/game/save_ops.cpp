#include "game/save_ops.h"

#include <mutex>
#include <vector>

#include "platform/crypto.h"

namespace orv::save_ops {

namespace {

std::mutex hook_mu;
FaultHook& hook_slot() {
  static FaultHook hook;
  return hook;
}

std::optional<std::string> injected(std::string_view op, const fs::path& path) {
  std::lock_guard lock(hook_mu);
  if (!hook_slot()) return std::nullopt;
  return hook_slot()(op, path);
}

MaybeError reason_of(const MaybeFileError& e) {
  if (e) return e->reason;
  return std::nullopt;
}

}  // namespace

void set_fault_hook(FaultHook hook) {
  std::lock_guard lock(hook_mu);
  hook_slot() = std::move(hook);
}

// The gateway's errors are the system's own, so a save the game holds open reads as "being
// used by another process" on Windows rather than as the C library's nearest errno text.
MaybeError copy_file(const OwnedTree& from_tree, const fs::path& from, const OwnedTree& to_tree, const fs::path& to) {
  if (auto e = injected("copy", to_tree.path(to))) return e;
  return reason_of(to_tree.copy_file_from(from_tree, from, to, platform::Replace::Yes));
}

MaybeError rename(const OwnedTree& tree, const fs::path& from, const fs::path& to) {
  if (auto e = injected("rename", tree.path(from))) return e;
  return reason_of(tree.rename(from, to, platform::Replace::Yes));
}

MaybeError remove_file(const OwnedTree& tree, const fs::path& path) {
  if (auto e = injected("remove", tree.path(path))) return e;
  return reason_of(tree.remove(path));
}

MaybeError create_empty(const OwnedTree& tree, const fs::path& path) {
  if (auto e = injected("create", tree.path(path))) return e;
  auto there = tree.entry(path);
  if (!there) return there.error().reason;
  if (*there && (*there)->kind == platform::EntryKind::File) return std::nullopt;
  return reason_of(tree.write_file(path, {}));
}

Result<std::array<std::uint8_t, 32>> sha256(const OwnedTree& tree, const fs::path& path) {
  if (auto e = injected("hash", tree.path(path))) return err(*e);
  auto file = tree.open_read(path);
  if (!file) return err(file.error().reason);
  platform::Sha256 h;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    auto got = file->read(buffer.data(), buffer.size());
    if (!got) return err(got.error().reason);
    if (*got == 0) break;
    h.update(buffer.data(), *got);
  }
  return h.finish();
}

}  // namespace orv::save_ops
