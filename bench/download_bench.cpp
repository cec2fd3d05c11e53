// Times download_file or sha256_file once and prints the seconds taken.
//   download_bench download URL DEST SHA256
//   download_bench hash FILE
#include <chrono>
#include <cstdio>
#include <string>

#include "base/utf8.h"
#include "install/download.h"

int main(int argc, char** argv) {
  using clock = std::chrono::steady_clock;
  if (argc < 3) return 2;
  std::string mode = argv[1];
  auto start = clock::now();
  if (mode == "download" && argc == 5) {
    auto progress = orv::new_job_progress();
    progress->start_phase("Downloading", "bench", 0);
    if (auto e = orv::download_file(argv[2], orv::u8path(argv[3]), argv[4], std::nullopt, progress)) {
      std::fprintf(stderr, "%s\n", e->c_str());
      return 1;
    }
  } else if (mode == "hash") {
    const orv::fs::path file = orv::u8path(argv[2]);
    auto folder = orv::platform::OwnedTree::open(file.has_parent_path() ? file.parent_path() : ".");
    auto d =
        folder ? orv::sha256_file(*folder, file.filename()) : orv::Result<std::string>(orv::err(folder.error().text()));
    if (!d) {
      std::fprintf(stderr, "%s\n", d.error().c_str());
      return 1;
    }
    std::fprintf(stderr, "%s\n", d->c_str());
  } else {
    return 2;
  }
  std::printf("%.3f\n", std::chrono::duration<double>(clock::now() - start).count());
  return 0;
}
