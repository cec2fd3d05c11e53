#include "install/holder_queries.h"

#include "platform/self.h"

namespace orv {

namespace {

HolderQueries& slot() {
  static HolderQueries q{[](const std::filesystem::path& dir) { return who_has_files_open(dir); },
                         [](const std::filesystem::path& file) {
                           std::vector<std::string> out;
                           const std::uint32_t me = platform::current_pid();
                           for (const Locker& l : restart_manager_lockers({file}))
                             if (l.pid != me) out.push_back(describe_process(l));
                           return out;
                         },
                         [](const FilesInUse& f) { return lockers_text(f); }};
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
