#include "game/seeds.h"

#include <fstream>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "game/planted_link.h"
#include "support/save_writer.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

const char* HEADER =
    "# Orvandel seeds switched off in the Orvandel launcher (Home > ORVANDEL SEEDS).\n"
    "# Written by the launcher: change them there. Listed Nightlords get the game's own random map\n"
    "# instead of their Orvandel seed. Read when the game starts.\n"
    "[seed]\n";

TEST(SeedPool, Rules) {
  struct Case {
    const char* what;
    const char* toml;
    std::optional<std::vector<SeedEntry>> pool;
  };
  const char* base = "[seed]\nlauncher_toggles = true\n";
  std::vector<Case> cases = {
      {"not toml", "[seed\n", std::nullopt},
      {"no seed", "x = 1\n", std::nullopt},
      {"toggles off", "[seed]\nlauncher_toggles = false\n[[seed.pool]]\nnightlord = 1\npattern = 2\n", std::nullopt},
      {"toggles missing", "[seed]\n[[seed.pool]]\nnightlord = 1\npattern = 2\n", std::nullopt},
      {"toggles a string", "[seed]\nlauncher_toggles = \"true\"\n[[seed.pool]]\nnightlord = 1\npattern = 2\n",
       std::nullopt},
      {"no pool", "[seed]\nlauncher_toggles = true\n", std::nullopt},
      {"only bad entries",
       "[seed]\nlauncher_toggles = true\n[[seed.pool]]\nnightlord = 10\npattern = 2\n[[seed.pool]]\nnightlord = 1\n"
       "pattern = -1\n[[seed.pool]]\nnightlord = 1\npattern = 4294967296\n[[seed.pool]]\nnightlord = 2\n",
       std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_seed_pool(c.toml), c.pool) << c.what;

  std::string good = std::string(base) +
                     "[[seed.pool]]\nnightlord = 3\npattern = 4294967295\nname = \"  Maris the Tide \"\n"
                     "[[seed.pool]]\nnightlord = 3\npattern = 9\n"
                     "[[seed.pool]]\nnightlord = 5\npattern = 216\nname = \"   \"\n"
                     "[[seed.pool]]\nnightlord = 10\npattern = 1\n"
                     "[[seed.pool]]\nnightlord = 0\npattern = 0\n";
  auto pool = parse_seed_pool(good);
  ASSERT_TRUE(pool);
  EXPECT_EQ(*pool,
            (std::vector<SeedEntry>{{"Maris the Tide", 4294967295u, 3}, {std::nullopt, 216, 5}, {std::nullopt, 0, 0}}));
  EXPECT_EQ(nightlord_name((*pool)[1]), "Heide's Tower");
  EXPECT_EQ(nightlords_matching(*pool, "gladius and maris the tide"), std::vector<std::uint8_t>{5});
}

TEST(SeedPool, Names) {
  std::vector<std::string> names;
  for (std::uint8_t n = 0; n <= 10; ++n) names.push_back(nightlord_name({std::nullopt, 1, n}));
  EXPECT_EQ(names, (std::vector<std::string>{"Gladius", "Adel", "Gnoster", "Maris", "Libra", "Fulghor", "Caligo",
                                             "Heolstor", "Harmonia", "Straghes", "Nightlord 10"}));
  EXPECT_EQ(nightlord_name({std::nullopt, 280, 7}), "Lords of Cinder");
}

TEST(SeedSwitches, WrittenOnlyWhenTheTextChanges) {
  test::TempDir dir;
  EXPECT_EQ(seed_switches_text({}), std::string(HEADER) + "off = []\n");
  EXPECT_EQ(seed_switches_text({9, 3, 3, 12, 0}), std::string(HEADER) + "off = [0, 3, 9]\n");

  // No natives folder: nothing written, no error.
  auto none = write_seed_switches(dir.path(), {1});
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_FALSE(fs::exists(dir / "natives"));

  fs::create_directories(dir / "natives");
  auto first = write_seed_switches(dir.path(), {2, 1});
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(*first);
  auto bytes = test::read_bytes(seed_switches_path(dir.path()));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(HEADER) + "off = [1, 2]\n");
  auto second = write_seed_switches(dir.path(), {1, 2});
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);
  EXPECT_FALSE(fs::exists(dir / "natives" / "debug-nightreign.seeds.toml.tmp"));

  // A link left under the temporary name is replaced, never written through.
  test::write_bytes(dir / "elsewhere.txt", std::vector<std::uint8_t>{'k', 'e', 'e', 'p'});
  fs::create_hard_link(dir / "elsewhere.txt", dir / "natives" / "debug-nightreign.seeds.toml.tmp");
  auto linked = write_seed_switches(dir.path(), {3});
  ASSERT_TRUE(linked) << linked.error();
  EXPECT_TRUE(*linked);
  auto kept = test::read_bytes(dir / "elsewhere.txt");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep");
  EXPECT_FALSE(fs::exists(dir / "natives" / "debug-nightreign.seeds.toml.tmp"));

  // A folder in the way of the switches file.
  fs::remove(seed_switches_path(dir.path()));
  fs::create_directories(seed_switches_path(dir.path()) / "x");
  auto blocked = write_seed_switches(dir.path(), {1});
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().rfind(
                "couldn't save the seed switches in " + path_text(seed_switches_path(dir.path())) + ": ", 0),
            0u)
      << blocked.error();
}

TEST(SeedPool, ReadsTheTableFromNatives) {
  test::TempDir dir;
  EXPECT_FALSE(read_seed_pool(dir.path()));
  std::string text = "[other]\nx = 1\n[seed]\nlauncher_toggles = true\n[[seed.pool]]\nnightlord = 8\npattern = 5\n";
  test::write_bytes(seed_table_path(dir.path()), std::vector<std::uint8_t>(text.begin(), text.end()));
  auto pool = read_seed_pool(dir.path());
  ASSERT_TRUE(pool);
  EXPECT_EQ(*pool, (std::vector<SeedEntry>{{std::nullopt, 5, 8}}));
}

// A link planted at the natives folder, the switches file or its temporary name leads
// nowhere outside the install: the file takes its name, or the write is refused.
TEST(SeedSwitches, APlantedLinkReachesNothingOutside) {
  struct Case {
    const char* name;
    fs::path at;
    test::LinkTo to;
    bool written;
  };
  const fs::path natives = "natives";
  const Case cases[] = {
      {"the natives folder", natives, test::LinkTo::Folder, false},
      {"the switches file", natives / "debug-nightreign.seeds.toml", test::LinkTo::File, true},
      {"its temporary name", natives / "debug-nightreign.seeds.toml.tmp", test::LinkTo::File, true},
      {"its temporary name, to a file not there yet", natives / "debug-nightreign.seeds.toml.tmp",
       test::LinkTo::Nothing, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::OutsideFolder outside(dir / "outside");
    const fs::path install = dir / "install";
    if (c.at != natives) fs::create_directories(install / natives);
    if (!outside.plant(install / c.at, c.to)) GTEST_SKIP() << "no links here";
    auto written = write_seed_switches(install, {3});
    EXPECT_EQ(outside.contents(), test::OutsideFolder::untouched());
    if (c.written) {
      EXPECT_TRUE(written && *written) << (written ? "not written" : written.error());
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(seed_switches_path(install))));
      auto bytes = test::read_bytes(seed_switches_path(install));
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(HEADER) + "off = [3]\n");
    } else if (written) {
      ADD_FAILURE() << "written through the link";
    } else {
      EXPECT_EQ(written.error().rfind(
                    "couldn't save the seed switches in " + path_text(seed_switches_path(install)) + ": ", 0),
                0u)
          << written.error();
    }
  }
}

}  // namespace
}  // namespace orv
