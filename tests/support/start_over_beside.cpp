#include "support/start_over_beside.h"

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "core/install_lock.h"
#include "game/start_over.h"
#include "support/save_writer.h"

namespace orv::test {

namespace {

constexpr std::uint64_t OWNER = 76561198000000123ull;

std::map<std::string, std::vector<std::uint8_t>> files_in(const std::filesystem::path& folder) {
  std::map<std::string, std::vector<std::uint8_t>> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out[path_text(e.path().filename())] = read_bytes(e);
  return out;
}

}  // namespace

StartOverBeside::StartOverBeside(const std::filesystem::path& account) : account_(account) { reset(); }

void StartOverBeside::reset() {
  std::filesystem::create_directories(account_);
  write_bytes(account_ / "NR0000.sl2", sound_save(OWNER, 1));
  write_bytes(account_ / "NR0000.orv", sound_save(OWNER, 2));
}

void StartOverBeside::try_at(std::string_view step, const LauncherConfig& config, bool must_be_refused) {
  SCOPED_TRACE(std::string(step));
  const auto before = files_in(account_);
  Result<StartedOver> r = start_over_in_install(config, account_);
  if (!r) {
    ++refused;
    EXPECT_EQ(r.error(), INSTALL_BUSY_TEXT);
    EXPECT_EQ(files_in(account_), before);
    return;
  }
  EXPECT_FALSE(must_be_refused) << "went through while the install was held";
  const std::filesystem::path named =
      resolve_config(config.launcher_dir, read_settings(config.launcher_dir)).install_dir;
  if (!r->backup) {
    ADD_FAILURE() << "no backup of the old mod save";
    return;
  }
  EXPECT_EQ(r->backup->parent_path().parent_path(), named / "save-backups");
  backups.push_back(*r->backup);
  reset();
}

void StartOverBeside::expect_backups_kept() const {
  for (const std::filesystem::path& b : backups) {
    std::error_code ec;
    ASSERT_TRUE(std::filesystem::is_regular_file(b / "NR0000.orv", ec)) << b;
    EXPECT_EQ(read_bytes(b / "NR0000.orv"), sound_save(OWNER, 2)) << b;
  }
}

}  // namespace orv::test
