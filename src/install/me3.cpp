#include "install/me3.h"

#include <chrono>

#include "base/ascii.h"
#include "base/utf8.h"
#include "build_config.h"
#include "core/own_names.h"
#include "install/download.h"
#include "install/zip_reader.h"
#include "platform/child_process.h"
#include "platform/env.h"
#include "platform/fs_ops.h"
#include "platform/owned_tree.h"

namespace orv {

namespace {

const char* const kRequired[] = {"bin/me3.exe", "bin/me3-launcher.exe", "bin/me3_mod_host.dll"};

std::string version_dir_name() { return std::string("me3-") + ME3_PINNED_VERSION; }

// Unpacks the files of me3's release in the archive `download` into the folder `staging`,
// both in the data folder's tree.
MaybeError unpack_me3(const platform::OwnedTree& tree, const fs::path& download, const fs::path& staging) {
  Result<std::unique_ptr<ZipReader>> opened = ZipReader::open(tree, download);
  if (!opened) {
    const std::string& e = opened.error();
    return e.starts_with("zip:") ? "the download isn't a readable zip: " + e : e;
  }
  ZipReader& zip = *opened.value();
  Result<bool> more = zip.first();
  while (true) {
    if (!more) return "the download isn't a readable zip: " + more.error();
    if (!more.value()) break;
    Result<ZipEntryInfo> info = zip.current();
    if (!info) return "the download isn't a readable zip: " + info.error();
    if (info->name_has_nul || !zip_name_is_utf8(info->raw_name)) return std::string("the zip has an unsafe path in it");
    std::optional<std::string> safe = simplify_archive_path(info->raw_name);
    if (!safe) return std::string("the zip has an unsafe path in it");
    const std::string& raw = info->raw_name;
    bool folder = !raw.empty() && (raw.back() == '/' || raw.back() == '\\');
    if (!folder && !safe->empty() && (safe->starts_with("bin/") || safe->starts_with("LICENSE"))) {
      const fs::path out = staging / u8path(*safe);
      if (MaybeFileError e = tree.make_folders(out.parent_path())) return e->text();
      if (MaybeError e = zip.extract_current(tree, out)) return path_text(tree.path(out)) + ": " + *e;
    }
    more = zip.next();
  }
  return std::nullopt;
}

}  // namespace

std::string me3_pinned_url() { return ORVANDEL_ME3_URL; }
std::string me3_pinned_sha256() { return ORVANDEL_ME3_SHA256; }

std::optional<fs::path> managed_me3_dir() {
  std::optional<fs::path> data = launcher_data_dir();
  if (!data) return std::nullopt;
  return *data / version_dir_name();
}

bool me3_files_present(const fs::path& folder) {
  std::error_code ec;
  for (const char* f : kRequired) {
    if (!fs::is_regular_file(folder / u8path(f), ec)) return false;
  }
  return true;
}

std::optional<fs::path> managed_me3_exe() {
  std::optional<fs::path> dir = managed_me3_dir();
  if (!dir || !me3_files_present(*dir)) return std::nullopt;
  return *dir / "bin" / "me3.exe";
}

std::optional<fs::path> find_me3() {
  if (std::optional<fs::path> own = managed_me3_exe()) return own;
  std::error_code ec;
  if (std::optional<std::string> path = platform::get_env("PATH")) {
    for (const fs::path& folder : platform::split_search_path(*path)) {
      fs::path candidate = folder / "me3.exe";
      if (fs::is_regular_file(candidate, ec)) return candidate;
    }
  }
  if (std::optional<std::string> local = platform::get_env("LOCALAPPDATA")) {
    fs::path candidate = u8path(*local) / "Programs" / "quellbrook" / "me3" / "bin" / "me3.exe";
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> parse_me3_version(std::string_view output) {
  size_t i = 0;
  while (i < output.size()) {
    while (i < output.size() && ascii_space(output[i])) i++;
    size_t j = i;
    while (j < output.size() && !ascii_space(output[j])) j++;
    std::string_view token = output.substr(i, j - i);
    while (!token.empty() && token.front() == 'v') token.remove_prefix(1);
    if (!token.empty() && token.front() >= '0' && token.front() <= '9') return std::string(token);
    i = j;
  }
  return std::nullopt;
}

std::optional<std::string> me3_version(const fs::path& exe) {
  Result<platform::Captured> run = platform::run_capture(exe, {"--version"}, std::chrono::seconds(15), true);
  if (!run) return std::nullopt;
  return parse_me3_version(run->out);
}

std::optional<Me3Info> detect_me3() {
  std::optional<fs::path> exe = find_me3();
  if (!exe) return std::nullopt;
  return Me3Info{*exe, me3_version(*exe)};
}

std::optional<std::string> simplify_archive_path(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  // Read as a Windows path: a drive ("C:"), a UNC or device prefix, or a root is refused.
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return std::nullopt;
  if (name.size() >= 2 && name[1] == ':') return std::nullopt;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= name.size()) {
    size_t j = name.find_first_of("/\\", i);
    if (j == std::string_view::npos) j = name.size();
    std::string_view part = name.substr(i, j - i);
    // A colon anywhere would name a drive or an alternate data stream on Windows.
    if (part.find(':') != std::string_view::npos) return std::nullopt;
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (size_t k = 0; k < parts.size(); k++) {
    if (k) out += '/';
    out += parts[k];
  }
  return out;
}

Result<fs::path> install_me3(const std::string& url, const JobProgressRef& progress) {
  return install_me3(url, me3_pinned_sha256(), progress);
}

Result<fs::path> install_me3(const std::string& url, const std::string& sha256, const JobProgressRef& progress) {
  std::optional<fs::path> data = launcher_data_dir();
  if (!data) return err("LOCALAPPDATA is not set");
  progress->start_phase("Downloading Mod Engine 3", ME3_PINNED_VERSION, ME3_PINNED_SIZE);
  // Every change is made in the data folder's tree, by names of the program's own in it.
  Result<platform::OwnedTree, FileError> opened = platform::OwnedTree::open_or_create(*data);
  if (!opened) return err(opened.error().reason);
  const platform::OwnedTree& tree = *opened;
  const fs::path download = u8path(version_dir_name() + own::ME3_DOWNLOAD_SUFFIX);
  const fs::path staging = u8path(version_dir_name() + own::ME3_UNPACK_SUFFIX);
  const fs::path target = u8path(version_dir_name());
  if (MaybeError fail = download_file(url, tree, download, sha256, BodySize::at_most(ME3_PINNED_SIZE), progress))
    return err(*fail);

  auto fail = [&](std::string text) -> Result<fs::path> {
    (void)tree.remove_tree(staging);
    (void)tree.remove(download);
    return err(std::move(text));
  };
  (void)tree.remove_tree(staging);

  // The archive is read in a block of its own so that it is closed before it is deleted.
  if (MaybeError e = unpack_me3(tree, download, staging)) return fail(*e);
  if (!me3_files_present(tree.path(staging))) return fail("the zip is missing me3's files");
  (void)tree.remove_tree(target);
  // A folder is renamed into a free name: Windows does not replace folders.
  if (MaybeFileError e = tree.rename(staging, target)) return fail(path_text(tree.path(target)) + ": " + e->reason);
  (void)tree.remove(download);
  return tree.path(target) / "bin" / "me3.exe";
}

}  // namespace orv
