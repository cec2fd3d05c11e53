// Speed of checking and installing, against the everyday tools that do the same work:
//   1. verify_components over an install of many files whose records match (metadata
//      only) against sha256sum over the same tree;
//   2. a full update with verify over a large install against sha256sum of the tree;
//   3. an archive-mode install of a large archive against curl + unzip.
// Sizes come from the environment (BENCH_FILES, BENCH_VERIFY_MIB, BENCH_ARCHIVE_MIB) so a
// quick run is possible; the defaults are the figures the launcher is held to.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <zip.h>

#include "base/files.h"
#include "base/utf8.h"
#include "core/install_state.h"
#include "core/manifest.h"
#include "core/zip_stream.h"
#include "install/download.h"
#include "install/installer.h"
#include "install/plan.h"
#include "install/update_command.h"
#include "platform/child_process.h"
#include "platform/crypto.h"
#include "platform/owned_tree.h"
#include "platform/self.h"

namespace fs = std::filesystem;
using namespace orv;
using Clock = std::chrono::steady_clock;

namespace {

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v ? std::strtoull(v, nullptr, 10) : fallback;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double run_shell(const std::string& command) {
  auto t = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "command failed: %s\n", command.c_str());
  return seconds_since(t);
}

// Incompressible bytes, quickly.
std::string noise(std::size_t size, std::uint64_t seed) {
  std::string s(size, '\0');
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 1;
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(&s[i], &x, 8);
  }
  return s;
}

std::string digest(const std::string& bytes) {
  platform::Sha256 h;
  h.update(bytes.data(), bytes.size());
  return to_hex(h.finish());
}

void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A whole file by its path, read through the gateway from its folder.
Result<std::string, FileError> read_whole(const fs::path& file) {
  Result<platform::OwnedTree, FileError> folder = platform::OwnedTree::open(file.parent_path());
  if (!folder) return folder.error();
  return folder->read_file(file.filename(), std::uint64_t{1} << 32);
}

struct Server {
  platform::ChildProcess child;
  std::string base;
};

Server start_server(const fs::path& root, const fs::path& source_dir) {
  fs::path port_file = root.parent_path() / "port.json";
  fs::remove(port_file);
  platform::ChildOptions o;
  o.program = "python3";
  o.args = {path_text(source_dir / "tests/fixtures/server.py"),
            "--root",
            path_text(root),
            "--port-file",
            path_text(port_file),
            "--lifetime",
            "3000"};
  auto child = platform::spawn_child(o);
  if (!child) {
    std::fprintf(stderr, "%s\n", child.error().text().c_str());
    std::exit(1);
  }
  while (!fs::exists(port_file)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto ports = nlohmann::json::parse(read_whole(port_file).value());
  return Server{std::move(child.value()), "http://127.0.0.1:" + std::to_string(ports["http"].get<int>())};
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path source = argc > 1 ? fs::path(argv[1]) : fs::current_path();
  const fs::path work = fs::temp_directory_path() / ("orvandel-bench-" + std::to_string(platform::current_pid()));
  fs::create_directories(work);
  const std::uint64_t files = env_number("BENCH_FILES", 10000);
  const std::uint64_t verify_mib = env_number("BENCH_VERIFY_MIB", 2048);
  const std::uint64_t archive_mib = env_number("BENCH_ARCHIVE_MIB", 1024);

  // 1. Metadata-only check of many recorded files.
  {
    fs::path install = work / "many";
    Component c{"core", "Core", "1", false, std::nullopt, "files/", {}, {}, {}};
    InstalledComponent rec{"1", {}};
    for (std::uint64_t i = 0; i < files; i++) {
      // Sizes spread from 1 KiB to 256 KiB, like a mod's mix of scripts, textures and data.
      std::string data = noise(1024 + (i * 2654435761u) % (255 * 1024), i);
      std::string rel = "mod/d" + std::to_string(i % 100) + "/f" + std::to_string(i) + ".bin";
      write(install / rel, data);
      std::string d = digest(data);
      c.files.push_back({rel, data.size(), d, false});
      rec.files[rel] = d;
    }
    std::map<std::string, InstalledComponent> installed{{"core", rec}};
    run_shell("sync");
    verify_components(new_job_progress(), install, {c}, installed);  // both runs start from a warm cache
    auto t = Clock::now();
    Pending p = verify_components(new_job_progress(), install, {c}, installed);
    double ours = seconds_since(t);
    run_shell("cd '" + path_text(install) + "' && find . -type f -print0 | xargs -0 cat > /dev/null");
    double base =
        run_shell("cd '" + path_text(install) + "' && find . -type f -print0 | xargs -0 sha256sum > /dev/null");
    std::printf("verify_components, %llu recorded files: %.3f s, sha256sum %.3f s, ratio %.3f (goal < 0.05)%s\n",
                static_cast<unsigned long long>(files), ours, base, ours / base, p.first ? " [found work!]" : "");
    fs::remove_all(install);
  }

  fs::path site = work / "site";
  fs::create_directories(site);
  Server server = start_server(site, source);

  // 2. --update --verify over a large install against sha256sum of the tree.
  {
    fs::path install = work / "big";
    nlohmann::json files_json = nlohmann::json::array();
    const std::uint64_t piece = 32ull << 20;
    for (std::uint64_t i = 0; i * 32 < verify_mib; i++) {
      std::string data = noise(piece, 1000 + i);
      std::string rel = "data/part" + std::to_string(i) + ".bin";
      write(site / "files/core" / rel, data);
      write(install / rel, data);
      files_json.push_back({{"path", rel}, {"size", data.size()}, {"sha256", digest(data)}});
    }
    nlohmann::json m = {
        {"format", 1},
        {"name", "Orvandel"},
        {"version", "1"},
        {"profile", "p.me3"},
        {"components",
         {{{"id", "core"}, {"name", "Core"}, {"version", "1"}, {"files_url", "files/core/"}, {"files", files_json}}}}};
    write(site / "manifest.json", m.dump());
    LauncherConfig config;
    config.install_dir = install;
    config.manifest_url = server.base + "/manifest.json";
    run_update_command(config, false, [](const std::string&) {});      // records the files
    run_shell("cat '" + path_text(install) + "'/data/* > /dev/null");  // both runs start from a warm cache
    auto t = Clock::now();
    int code = run_update_command(config, true, [](const std::string&) {});
    double ours = seconds_since(t);
    double base =
        run_shell("cd '" + path_text(install) + "' && find data -type f -print0 | xargs -0 sha256sum > /dev/null");
    std::printf("--update --verify, %llu MiB: %.2f s, sha256sum %.2f s, ratio %.2f (goal <= 1.1)%s\n",
                static_cast<unsigned long long>(verify_mib), ours, base, ours / base, code ? " [failed!]" : "");
    fs::remove_all(install);
    fs::remove_all(site / "files");
  }

  // 3. Archive-mode install of one large archive against curl + unzip.
  {
    fs::path zip = site / "archives/core-0.zip";
    fs::create_directories(zip.parent_path());
    Component c{"core", "Core", "1", false, std::nullopt, std::nullopt, {}, {}, {}};
    Result<platform::OwnedTree, FileError> folder = platform::OwnedTree::open(zip.parent_path());
    Result<platform::TreeFile, FileError> file =
        folder ? folder->create_file(zip.filename()) : Result<platform::TreeFile, FileError>(folder.error());
    if (!file) {
      std::fprintf(stderr, "%s\n", file.error().text().c_str());
      return 1;
    }
    ZipStream stream(std::move(*file), 0);
    zlib_filefunc64_def functions = stream.functions();
    zipFile z = zipOpen2_64(nullptr, APPEND_STATUS_CREATE, nullptr, &functions);
    const std::uint64_t piece = 16ull << 20;
    for (std::uint64_t i = 0; i * 16 < archive_mib; i++) {
      std::string data = noise(piece, 5000 + i);
      // Half of every file compresses well, like a real release's mix of data and text.
      std::fill(data.begin() + static_cast<std::ptrdiff_t>(piece / 2), data.end(), 'x');
      std::string rel = "mod/blob" + std::to_string(i) + ".bin";
      zip_fileinfo info{};
      zipOpenNewFileInZip64(z, rel.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 1);
      zipWriteInFileInZip(z, data.data(), static_cast<unsigned>(data.size()));
      zipCloseFileInZip(z);
      c.files.push_back({rel, data.size(), digest(data), false});
    }
    zipClose(z, nullptr);
    if (MaybeFileError e = stream.error() ? stream.error() : stream.file().commit(false)) {
      std::fprintf(stderr, "%s\n", e->text().c_str());
      return 1;
    }
    std::string zip_digest = sha256_file(platform::OwnedTree::open(zip.parent_path()).value(), zip.filename()).value();
    c.archives.push_back({"archives/core-0.zip", fs::file_size(zip), zip_digest});
    fs::path install = work / "archive-install";
    InstallState state;
    {
      auto td = Clock::now();
      auto dl = download_file(server.base + "/archives/core-0.zip", work / "probe.zip", zip_digest, std::nullopt,
                              new_job_progress());
      std::printf("  (download alone: %.2f s%s)\n", seconds_since(td), dl ? " failed" : "");
      fs::remove(work / "probe.zip");
    }
    auto t = Clock::now();
    auto r = install_component(install, server.base + "/manifest.json", c, state, false, new_job_progress());
    run_shell("sync");
    double ours = seconds_since(t);
    fs::path plain = work / "curl-unzip";
    fs::create_directories(plain);
    double base = run_shell("cd '" + path_text(plain) + "' && curl -s -o a.zip '" + server.base +
                            "/archives/core-0.zip' && unzip -q a.zip -d out && sync");
    std::printf("archive install, %llu MiB of files: %.2f s, curl + unzip %.2f s, ratio %.2f (goal <= 1.2)%s\n",
                static_cast<unsigned long long>(archive_mib), ours, base, ours / base,
                r ? "" : (" [failed: " + r.error() + "]").c_str());
  }

  server.child.kill();
  fs::remove_all(work);
  return 0;
}
