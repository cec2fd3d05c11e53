// The parts of a routine check one at a time, in one process, so that each can be timed
// apart from the process start, the fetch and the files-in-use scan that bench/speed.py
// measures with them:
//
//   check_bench MANIFEST.json INSTALL [RUNS]
//
// reads the manifest and the install's state, then times, RUNS times each (default 21),
// the manifest's parse, the state's parse, the join of every file's path and the check of
// every file's metadata (files_needing_work with the state's record, as --update runs
// it). Prints the median and the fastest run of each in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/utf8.h"
#include "core/install_state.h"
#include "core/manifest.h"
#include "core/paths.h"
#include "install/plan.h"
#include "platform/owned_tree.h"

using namespace orv;
using Clock = std::chrono::steady_clock;

namespace {

void measure(const char* what, int runs, const std::function<void()>& body) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto t = Clock::now();
    body();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-34s median %8.3f ms, fastest %8.3f ms\n", what, ms[ms.size() / 2], ms.front());
}

// A whole file by its path, read through the gateway from its folder.
Result<std::string, FileError> read_whole(const fs::path& file) {
  Result<platform::OwnedTree, FileError> folder =
      platform::OwnedTree::open(file.has_parent_path() ? file.parent_path() : fs::path("."));
  if (!folder) return folder.error();
  return folder->read_file(file.filename(), std::uint64_t{1} << 32);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: check_bench MANIFEST.json INSTALL [RUNS]\n");
    return 2;
  }
  const fs::path install = u8path(argv[2]);
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 21;
  Result<std::string, FileError> bytes = read_whole(u8path(argv[1]));
  if (!bytes) {
    std::fprintf(stderr, "%s\n", bytes.error().text().c_str());
    return 1;
  }
  Result<Manifest> manifest = parse_manifest(*bytes);
  if (!manifest) {
    std::fprintf(stderr, "%s\n", manifest.error().c_str());
    return 1;
  }
  Result<std::string, FileError> state_bytes = read_whole(install / ".orvandel" / "state.json");
  const InstallState state = load_install_state(install);
  std::size_t files = 0;
  for (const Component& c : manifest->components) files += c.files.size();
  std::printf("%zu components, %zu files, %zu bytes of manifest\n", manifest->components.size(), files, bytes->size());

  measure("parse_manifest", runs, [&] { (void)parse_manifest(*bytes); });
  if (state_bytes) measure("parse_install_state", runs, [&] { (void)parse_install_state(*state_bytes); });
  measure("join_inside of every file", runs, [&] {
    for (const Component& c : manifest->components)
      for (const FileEntry& e : c.files) (void)join_inside(install, e.path);
  });
  std::size_t pending = 0;
  measure("files_needing_work", runs, [&] {
    pending = 0;
    for (const Component& c : manifest->components) {
      auto it = state.components.find(c.id);
      const InstalledComponent* record = it == state.components.end() ? nullptr : &it->second;
      pending += files_needing_work(install, c.files, record, false, new_job_progress()).size();
    }
  });
  std::printf("%zu files need work\n", pending);
  return 0;
}
