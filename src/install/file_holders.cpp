#include "install/file_holders.h"

#include <mutex>

namespace orv {

namespace {

std::string plain_lockers_text(const FilesInUse& f) {
  std::string out;
  auto add = [&](const std::string& name, std::uint32_t pid) {
    if (!out.empty()) out += ", ";
    out += name + " (process " + std::to_string(pid) + ")";
  };
  for (const ProcessInfo& p : f.processes) add(p.name, p.pid);
  for (const Locker& l : f.others) add(l.name, l.pid);
  return out;
}

HolderQueries& slot() {
  static HolderQueries q{[](const std::filesystem::path&) { return FilesInUse{}; },
                         [](const std::filesystem::path&) { return std::vector<std::string>{}; },
                         plain_lockers_text};
  return q;
}

}  // namespace

void set_holder_queries(HolderQueries queries) {
  HolderQueries& q = slot();
  if (queries.who_has_files_open) q.who_has_files_open = std::move(queries.who_has_files_open);
  if (queries.programs_holding) q.programs_holding = std::move(queries.programs_holding);
  if (queries.lockers_text) q.lockers_text = std::move(queries.lockers_text);
}

const HolderQueries& holder_queries() { return slot(); }

}  // namespace orv
