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

MaybeError copy_verified(const fs::path& source, const fs::path& destination) {
  fs::path tmp = destination;
  tmp += ".tmp";
  auto fail = [&](const std::string& why) {
    return "copying " + path_text_lossy(source) + " to " + path_text_lossy(destination) + ": " + why;
  };
  if (auto e = save_ops::copy_file(source, tmp)) return fail(*e);
  auto a = save_ops::sha256(source);
  auto b = save_ops::sha256(tmp);
  if (!a || !b || *a != *b) {
    std::error_code ec;
    fs::remove(tmp, ec);
    return fail("the copy doesn't match");
  }
  if (auto e = save_ops::rename(tmp, destination)) return fail(*e);
  return std::nullopt;
}

bool files_equal(const fs::path& a, const fs::path& b) {
  std::error_code ec1, ec2;
  auto sa = fs::file_size(a, ec1);
  auto sb = fs::file_size(b, ec2);
  if (ec1 || ec2 || sa != sb) return false;
  auto ha = save_ops::sha256(a);
  auto hb = save_ops::sha256(b);
  return ha && hb && *ha == *hb;
}

std::string now_time_stamp() {
  using namespace std::chrono;
  auto unix_seconds = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  // Windows file time: 100 ns steps since 1601-01-01.
  return file_time_stamp(static_cast<std::uint64_t>(unix_seconds + 11644473600ll) * 10000000ull);
}

Result<fs::path> backup_copy(const fs::path& path, const std::string& tag) {
  fs::path backup = path;
  backup += u8path("." + tag + "-" + now_time_stamp());
  if (auto e = copy_verified(path, backup)) return err(*e);
  return backup;
}

std::string saves_report() {
  std::string out;
  out += "saves folder: " + path_text_lossy(game_saves_root()) + "\n";
  auto user = active_steam_user();
  out += "steam account logged in: " + (user ? std::to_string(*user) : std::string("unknown")) + "\n";
  for (const auto& folder : saves_dirs()) {
    out += "\n" + path_text_lossy(folder) + "\n";
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) continue;
    std::vector<std::pair<std::string, fs::path>> files;
    for (; !ec && it != end; it.increment(ec)) {
      std::error_code e2;
      if (!it->is_regular_file(e2) || e2) continue;
      auto name = path_text_strict(it->path().filename());
      if (name) files.emplace_back(*name, it->path());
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
