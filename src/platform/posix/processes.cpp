#include "platform/processes.h"

#include <fstream>
#include <system_error>

#include "base/ascii.h"

namespace orv::platform {

namespace fs = std::filesystem;

namespace {

// A zombie has ended; only its parent has yet to collect it, so it runs nothing.
bool is_zombie(const fs::path& proc) {
  std::ifstream stat(proc / "stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

}  // namespace

std::optional<std::vector<ProcessEntry>> process_snapshot() {
  std::error_code ec;
  fs::directory_iterator it("/proc", ec), end;
  if (ec) return std::nullopt;
  std::vector<ProcessEntry> out;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string id = it->path().filename().string();
    if (id.empty() || id.size() > 10 || id.find_first_not_of("0123456789") != std::string::npos) continue;
    if (is_zombie(it->path())) continue;
    ProcessEntry e;
    e.pid = static_cast<std::uint32_t>(std::stoul(id));
    std::error_code e2;
    fs::path exe = fs::read_symlink(it->path() / "exe", e2);
    if (!e2) {
      std::string name = exe.filename().string();
      const std::string gone = " (deleted)";
      if (name.size() > gone.size() && name.compare(name.size() - gone.size(), gone.size(), gone) == 0)
        name.resize(name.size() - gone.size());
      e.name = name;
      e.path = exe;
    } else {
      // Another user's process: its short name is all that can be read.
      std::ifstream comm(it->path() / "comm");
      if (!std::getline(comm, e.name)) continue;
    }
    out.push_back(std::move(e));
  }
  return out;
}

bool process_filter_lists(std::string_view image_name) {
  auto list = process_snapshot();
  if (!list) return false;
  for (const auto& p : *list)
    if (orv::ascii_iequals(p.name, image_name)) return true;
  return false;
}

}  // namespace orv::platform
