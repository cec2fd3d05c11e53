#include "game/saves.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "core/display_text.h"
#include "game/save_folders.h"
#include "game/save_format.h"
#include "game/save_ops.h"

namespace orv {

MaybeError copy_verified(const OwnedTree& from_tree, const fs::path& from, const OwnedTree& to_tree,
                         const fs::path& to) {
  fs::path tmp = to;
  tmp += VERIFIED_COPY_SUFFIX;
  auto fail = [&](const std::string& why) {
    return "copying " + path_text_lossy(from_tree.path(from)) + " to " + path_text_lossy(to_tree.path(to)) + ": " + why;
  };
  if (auto e = save_ops::copy_file(from_tree, from, to_tree, tmp)) return fail(*e);
  auto a = save_ops::sha256(from_tree, from);
  auto b = save_ops::sha256(to_tree, tmp);
  if (!a || !b || *a != *b) {
    (void)to_tree.remove(tmp);
    return fail("the copy doesn't match");
  }
  if (auto e = save_ops::rename(to_tree, tmp, to)) return fail(*e);
  return std::nullopt;
}

bool files_equal(const OwnedTree& tree, const fs::path& a, const fs::path& b) {
  auto ea = tree.entry(a);
  auto eb = tree.entry(b);
  if (!ea || !eb || !*ea || !*eb) return false;
  if ((*ea)->kind != platform::EntryKind::File || (*eb)->kind != platform::EntryKind::File) return false;
  if ((*ea)->size != (*eb)->size) return false;
  auto ha = save_ops::sha256(tree, a);
  auto hb = save_ops::sha256(tree, b);
  return ha && hb && *ha == *hb;
}

std::string now_time_stamp() {
  using namespace std::chrono;
  auto unix_seconds = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  // Windows file time: 100 ns steps since 1601-01-01.
  return file_time_stamp(static_cast<std::uint64_t>(unix_seconds + 11644473600ll) * 10000000ull);
}

Result<fs::path> backup_copy(const OwnedTree& tree, const fs::path& file, const std::string& tag) {
  fs::path backup = file;
  backup += u8path("." + tag + "-" + now_time_stamp());
  if (auto e = copy_verified(tree, file, tree, backup)) return err(*e);
  return tree.path(backup);
}

std::string saves_report() {
  std::string out;
  out += "saves folder: " + path_text_lossy(game_saves_root()) + "\n";
  auto user = active_steam_user();
  out += "steam account logged in: " + (user ? std::to_string(*user) : std::string("unknown")) + "\n";
  for (const auto& folder : saves_dirs()) {
    out += "\n" + path_text_lossy(folder) + "\n";
    std::vector<std::pair<std::string, fs::path>> files;
    // A link, a pipe or a device under a save's name is listed too, with why it is no save.
    for (const platform::FolderEntry& e : entries_of(folder)) {
      if (e.kind == platform::EntryKind::Folder) continue;
      auto name = path_text_strict(e.name);
      if (name) files.emplace_back(*name, folder / e.name);
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto account = steam_id_from_folder(folder / "x");
    for (const auto& [name, path] : files) {
      std::string lower = ascii_lower(name);
      if (lower.size() < 6 || lower.compare(0, 6, "nr0000") != 0) continue;
      std::error_code e3;
      auto size = fs::file_size(path, e3);
      if (e3) size = 0;
      std::string risky;
      if (auto w = path_length_warning(path)) risky = "RISKY: " + *w + "; ";
      std::string check;
      if (auto info = parse_save_file(path); !info) {
        check = "BAD: " + info.error();
      } else {
        auto problem = save_problem_text(*info, account);
        check = (problem ? *problem : std::string("ok")) + "; save version " + std::to_string(info->version) +
                ", owner " + std::to_string(info->owner) + ", entries " + std::to_string(info->entry_count) +
                ", regulation copy " + (info->regulation_copy ? "yes" : "no");
      }
      out += "  " + name + " (" + std::to_string(size) + " bytes, path " + std::to_string(utf16_len(path)) +
             " chars): " + risky + check + "\n";
    }
  }
  return out;
}

}  // namespace orv
