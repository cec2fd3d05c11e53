#include "game/save_format.h"

#include <cstring>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "support/save_writer.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

using test::build_save;
using test::SaveEntrySpec;

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::vector<std::uint8_t> text_bytes(const char* s) { return std::vector<std::uint8_t>(s, s + std::strlen(s)); }

TEST(ParseSave, SoundSaveGivesOwnerVersionAndRegulation) {
  auto info = parse_save(test::sound_save(76561198000000123ull, 9, true));
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->owner, 76561198000000123ull);
  EXPECT_EQ(info->version, 9u);
  EXPECT_EQ(info->entry_count, 3u);
  EXPECT_TRUE(info->regulation_copy);
  EXPECT_TRUE(info->damaged.empty());
  auto plain = parse_save(test::sound_save(5, 1, false));
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->regulation_copy);
}

TEST(ParseSave, HeaderErrors) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* error;
  };
  std::vector<std::uint8_t> twelve = text_bytes("BND4\0\0\0\0\0\0\0\0");
  twelve.resize(12);
  std::vector<std::uint8_t> count0(64, 0), count65(64, 0);
  std::memcpy(count0.data(), "BND4", 4);
  std::memcpy(count65.data(), "BND4", 4);
  put32(count65, 12, 65);
  auto bnd3 = test::sound_save(1);
  bnd3[3] = '3';
  std::vector<Case> cases = {
      {"three bytes", text_bytes("BND"), "not a save file (no BND4 header)"},
      {"BND3", bnd3, "not a save file (no BND4 header)"},
      {"12 bytes", twelve, "bad entry count"},
      {"count 0", count0, "bad entry count"},
      {"count 65", count65, "bad entry count"},
  };
  for (const auto& c : cases) {
    auto r = parse_save(c.bytes);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
  }
}

TEST(ParseSave, SixtyFourEntriesAreAccepted) {
  std::vector<SaveEntrySpec> entries;
  for (int i = 0; i < 63; ++i) entries.push_back({"E" + std::to_string(i), {1, 2, 3}});
  entries.push_back({"USER_DATA010", test::user_body(42, 1)});
  auto info = parse_save(build_save(entries));
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->entry_count, 64u);
  EXPECT_EQ(info->owner, 42u);
}

TEST(ParseSave, CutShortFiles) {
  const std::string cut = "the file is cut short (a partial copy?)";
  // Count 3 with room for only two headers: fails whatever the first two hold.
  auto header_past_end = build_save({{"USER_DATA010", test::user_body(1, 1)}, {"A", {1}}});
  put32(header_past_end, 12, 3);
  header_past_end.resize(64 + 32 * 2 + 20);
  auto r = parse_save(header_past_end);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), cut);

  auto bad_name = build_save({{"USER_DATA010", test::user_body(1, 1)}});
  put32(bad_name, 64 + 20, static_cast<std::uint32_t>(bad_name.size() + 1));
  ASSERT_FALSE(parse_save(bad_name));
  EXPECT_EQ(parse_save(bad_name).error(), cut);

  auto data_past_end = build_save({{"USER_DATA010", test::user_body(1, 1)}});
  data_past_end.pop_back();
  ASSERT_FALSE(parse_save(data_past_end));
  EXPECT_EQ(parse_save(data_past_end).error(), cut);

  // Offset + size overflowing 32 bits must not wrap around.
  auto huge = build_save({{"USER_DATA010", test::user_body(1, 1)}});
  put32(huge, 64 + 8, 0xFFFFFFF0u);
  ASSERT_FALSE(parse_save(huge));
  EXPECT_EQ(parse_save(huge).error(), cut);
}

TEST(ParseSave, DamagedEntriesAreListedInOrder) {
  auto info = parse_save(build_save({
      {"SHORT", {1, 2}, false, std::nullopt, 31},
      {"USER_DATA010", test::user_body(7, 2)},
      {"LEN15", {1, 2, 3}, false, 15},
      {"LONGLEN", {1, 2, 3}, false, 400},
      {"BADSUM", {9, 9, 9}, true},
  }));
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->damaged, (std::vector<std::string>{"SHORT", "LEN15", "LONGLEN", "BADSUM"}));
  EXPECT_EQ(info->owner, 7u);
  EXPECT_EQ(save_problem_text(*info, std::nullopt),
            "it is damaged: the checksum of SHORT, LEN15, LONGLEN, BADSUM doesn't match");
}

TEST(ParseSave, TrailingBytesOfAnEntryAreIgnored) {
  auto info = parse_save(build_save({{"USER_DATA010", test::user_body(11, 3), false, std::nullopt, std::nullopt, 8}}));
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->owner, 11u);
  // Size 40: one block after the vector, too short for any payload.
  auto forty = parse_save(build_save({{"USER_DATA010", test::user_body(11, 3)}, {"X", {}, false, std::nullopt, 40}}));
  ASSERT_TRUE(forty);
  EXPECT_EQ(forty->damaged, std::vector<std::string>{"X"});
}

TEST(ParseSave, EveryEntryDamagedStillGivesTheInfo) {
  auto info = parse_save(build_save({{"USER_DATA010", test::user_body(7, 2), true}, {"B", {1}, true}}));
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->owner, 0u);
  EXPECT_EQ(info->damaged, (std::vector<std::string>{"USER_DATA010", "B"}));
}

TEST(ParseSave, MissingUserEntry) {
  auto r = parse_save(build_save({{"USER_DATA000", {1, 2, 3}}}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "no USER_DATA010 entry");
  // A USER_DATA010 with a body under 12 bytes is not usable.
  auto small = parse_save(build_save({{"USER_DATA010", std::vector<std::uint8_t>(11, 1)}}));
  ASSERT_FALSE(small);
  EXPECT_EQ(small.error(), "no USER_DATA010 entry");
}

TEST(ParseSave, EntryNames) {
  std::string seventy(70, 'N');
  auto info = parse_save(build_save({{seventy, {1}, true}, {"USER_DATA010", test::user_body(1, 1)}}));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->damaged, std::vector<std::string>{std::string(64, 'N')});

  // A name that runs to the end of the file (odd trailing byte unused).
  auto bytes = build_save({{"USER_DATA010", test::user_body(1, 1)}, {"B", {1}, true}});
  bytes.push_back('Z');
  bytes.push_back(0);
  bytes.push_back('Y');
  bytes.push_back(0);
  bytes.push_back('X');
  put32(bytes, 64 + 32 + 20, static_cast<std::uint32_t>(bytes.size() - 5));
  auto end = parse_save(bytes);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->damaged, std::vector<std::string>{"ZY"});

  // An unpaired surrogate becomes U+FFFD.
  auto sur = build_save({{"USER_DATA010", test::user_body(1, 1)}, {"QQ", {1}, true}});
  std::size_t name_at = sur[64 + 32 + 20] | sur[64 + 32 + 21] << 8;
  sur[name_at] = 0x00;
  sur[name_at + 1] = 0xD8;
  auto s = parse_save(sur);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->damaged, std::vector<std::string>{"\xEF\xBF\xBDQ"});
}

TEST(SaveProblem, OwnerAgainstFolder) {
  SaveInfo info;
  info.owner = 76561198000000123ull;
  EXPECT_EQ(save_problem_text(info, std::nullopt), std::nullopt);
  EXPECT_EQ(save_problem_text(info, 76561198000000123ull), std::nullopt);
  EXPECT_EQ(save_problem_text(info, 76561198000045678ull),
            "it belongs to another Steam account (\u2026123, this folder is \u20265678)");
  info.damaged = {"USER_DATA003"};
  EXPECT_EQ(save_problem_text(info, 76561198000045678ull), "it is damaged: the checksum of USER_DATA003 doesn't match");
}

TEST(SteamIdFromFolder, Rules) {
  struct Case {
    const char* folder;
    std::optional<std::uint64_t> id;
  };
  for (const Case& c : std::vector<Case>{{"76561198000000001", 76561198000000001ull},
                                         {"+12", 12},
                                         {"", std::nullopt},
                                         {"+", std::nullopt},
                                         {"12a", std::nullopt},
                                         {"-1", std::nullopt},
                                         {"18446744073709551615", 18446744073709551615ull},
                                         {"18446744073709551616", std::nullopt},
                                         {"backup", std::nullopt}}) {
    EXPECT_EQ(parse_steam_id(c.folder), c.id) << c.folder;
  }
  EXPECT_EQ(steam_id_from_folder(u8path("root/76561198000000001/NR0000.sl2")), 76561198000000001ull);
  EXPECT_EQ(steam_id_from_folder(u8path("NR0000.sl2")), std::nullopt);
}

TEST(CheckSaveFile, FolderAccountAndReadErrors) {
  test::TempDir dir;
  auto sound = test::sound_save(76561198000000123ull);
  test::write_bytes(dir / "plain" / "NR0000.sl2", sound);
  test::write_bytes(dir / "76561198000000123" / "NR0000.sl2", sound);
  test::write_bytes(dir / "76561198000045678" / "NR0000.sl2", sound);
  EXPECT_TRUE(check_save_file(dir / "plain" / "NR0000.sl2"));
  EXPECT_TRUE(check_save_file(dir / "76561198000000123" / "NR0000.sl2"));
  auto other = check_save_file(dir / "76561198000045678" / "NR0000.sl2");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), "it belongs to another Steam account (\u2026123, this folder is \u20265678)");

  auto missing = check_save_file(dir / "plain" / "nothing.sl2");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().rfind("it can't be read: ", 0), 0u) << missing.error();
  EXPECT_GT(missing.error().size(), std::string("it can't be read: ").size());
  auto folder = check_save_file(dir / "plain");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().rfind("it can't be read: ", 0), 0u) << folder.error();
}

// The file is read and decrypted a piece at a time; every container gives what its bytes
// give, entries far larger than a piece, digests across a piece's end and damage included.
TEST(CheckSaveFile, TheFileGivesWhatItsBytesGive) {
  test::TempDir dir;
  auto body = [](std::size_t n) {
    std::vector<std::uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    return b;
  };
  const std::size_t piece = 128 * 1024;
  std::vector<std::vector<std::uint8_t>> saves = {
      test::sound_save(5, 3, true, 3 * piece + 1000),
      build_save({{"USER_DATA010", test::user_body(9, 1)}, {"BIG", body(piece - 4 - 8)}}),  // MD5 across the end
      build_save({{"USER_DATA010", test::user_body(9, 1)}, {"BIG", body(piece - 4)}}),      // MD5 starts a piece
      build_save({{"USER_DATA010", test::user_body(9, 1)}, {"BIG", body(piece - 20)}}),     // MD5 ends a piece
      build_save({{"USER_DATA010", test::user_body(9, 1)}, {"BIG", body(2 * piece + 7), true}}),
      build_save({{"USER_DATA010", test::user_body(9, 1)}, {"BIG", body(piece), false, 400}}),
      build_save({{"USER_DATA010", test::user_body(9, 1), false, std::nullopt, std::nullopt, 5 * piece},
                  {"USER_DATA011", body(piece + 3)}}),
  };
  auto cut = saves[0];
  cut.resize(cut.size() - 100);
  saves.push_back(cut);
  for (std::size_t i = 0; i < saves.size(); ++i) {
    SCOPED_TRACE(i);
    const fs::path file = dir / ("case-" + std::to_string(i)) / "NR0000.sl2";
    test::write_bytes(file, saves[i]);
    auto from_bytes = parse_save(saves[i]);
    auto from_file = check_save_file(file);
    ASSERT_EQ(from_file.ok(), from_bytes.ok() && !save_problem_text(*from_bytes, std::nullopt));
    if (!from_bytes) {
      EXPECT_EQ(from_file.error(), from_bytes.error());
    } else if (from_file) {
      EXPECT_EQ(*from_file, *from_bytes);
    } else {
      EXPECT_EQ(from_file.error(), *save_problem_text(*from_bytes, std::nullopt));
    }
  }
}

// An entry of many pieces is hashed beside its decryption: all of its body counts, and a
// byte damaged far into it is found, from bytes and from the file alike.
TEST(CheckSaveFile, AnEntryOfManyPiecesIsHashedWhole) {
  test::TempDir dir;
  const std::size_t piece = 128 * 1024;
  std::vector<std::uint8_t> body(9 * piece + 5);
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
  const auto sound = build_save({{"USER_DATA010", test::user_body(9, 1)}, {"BIG", body}});
  auto damaged = sound;
  std::uint32_t data_offset = 0;
  for (int i = 0; i < 4; ++i) data_offset |= static_cast<std::uint32_t>(damaged[64 + 32 + 16 + i]) << (8 * i);
  damaged[data_offset + 16 + 7 * piece + 100] ^= 0x01;
  const fs::path file = dir / "NR0000.sl2";
  for (const auto& [bytes, hurt] : {std::pair{sound, false}, std::pair{damaged, true}}) {
    SCOPED_TRACE(hurt);
    test::write_bytes(file, bytes);
    auto from_bytes = parse_save(bytes);
    auto from_file = parse_save_file(file);
    ASSERT_TRUE(from_bytes) << from_bytes.error();
    ASSERT_TRUE(from_file) << from_file.error();
    EXPECT_EQ(from_bytes->damaged, hurt ? std::vector<std::string>{"BIG"} : std::vector<std::string>{});
    EXPECT_EQ(*from_file, *from_bytes);
    EXPECT_EQ(from_file->owner, 9u);
  }
}

// A save's large entries are checked side by side, the largest first; what the check
// gives is still what a walk in container order gives: damage listed in that order, the
// last regulation entry deciding, and a header cut short after them an error.
TEST(CheckSaveFile, EntriesCheckedSideBySideGiveTheWalksResult) {
  test::TempDir dir;
  const std::size_t piece = 128 * 1024;
  auto body = [](std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + seed + (i >> 10));
    return b;
  };
  auto regulation = body(3 * piece, 1);
  regulation[0] = 0x20, regulation[1] = 0x47, regulation[2] = 0x45, regulation[3] = 0x52;
  // Sizes grow along the container, so the largest-first order is its reverse.
  std::vector<SaveEntrySpec> entries;
  for (int i = 0; i < 10; ++i) {
    SaveEntrySpec e{"USER_DATA00" + std::to_string(i), body(piece + 5000 * i + 1, static_cast<std::uint8_t>(i))};
    e.bad_digest = i == 2 || i == 7;
    if (i == 5) e.payload_len = static_cast<std::uint32_t>(e.body.size() + 10000);  // runs past the entry
    entries.push_back(e);
  }
  entries.push_back({"USER_DATA010", test::user_body(76561198000000123ull, 7, 2 * piece)});
  entries.push_back({"USER_DATA011", regulation});
  entries.push_back({"USER_DATA011", body(4 * piece, 9)});
  struct Case {
    const char* what;
    std::vector<SaveEntrySpec> entries;
    bool regulation_copy;
  };
  auto reversed = entries;
  std::swap(reversed[11], reversed[12]);
  for (const Case& c : {Case{"regulation last", reversed, true}, Case{"regulation first", entries, false}}) {
    SCOPED_TRACE(c.what);
    const auto bytes = build_save(c.entries);
    const fs::path file = dir / "76561198000000123" / "NR0000.sl2";
    test::write_bytes(file, bytes);
    for (const auto& info : {parse_save(bytes), parse_save_file(file)}) {
      ASSERT_TRUE(info) << info.error();
      EXPECT_EQ(info->damaged, (std::vector<std::string>{"USER_DATA002", "USER_DATA005", "USER_DATA007"}));
      EXPECT_EQ(info->entry_count, 13u);
      EXPECT_EQ(info->owner, 76561198000000123ull);
      EXPECT_EQ(info->version, 7u);
      EXPECT_EQ(info->regulation_copy, c.regulation_copy);
    }
  }
  // The last entry said to run past the end of the file: the error, whatever the entries
  // before it hold.
  auto cut = build_save(entries);
  put32(cut, 64 + 32 * 12 + 8, 0xFFFFFF00u);
  const fs::path file = dir / "cut" / "NR0000.sl2";
  test::write_bytes(file, cut);
  for (const auto& r : {parse_save(cut), parse_save_file(file)}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "the file is cut short (a partial copy?)");
  }
}

// A path made of `folder_len` characters of folder, a separator and the file name.
fs::path path_of(std::size_t total, const std::string& name) {
  return u8path(std::string(total - name.size() - 1, 'a') + "/" + name);
}

TEST(PathLength, Rule) {
  const std::string name13 = "NR0000_x.save";  // 13 characters
  EXPECT_EQ(path_length_warning(path_of(60, name13)),
            "its path is 60 characters, so its .bak is 64, a length that can crash the game at the title screen");
  EXPECT_EQ(path_length_warning(path_of(64, name13)),
            "its path is exactly 64 characters, a length that can crash the game at the title screen");
  EXPECT_EQ(path_length_warning(path_of(62, name13)), std::nullopt);
  for (std::size_t n : {60u, 64u, 61u, 72u}) {
    EXPECT_FALSE(is_risky_save_path(path_of(n, "NR0000.orv"))) << n;
    EXPECT_FALSE(is_risky_save_path(path_of(n, "NR0000.sl2.bak"))) << n;
  }
  EXPECT_EQ(utf16_len(u8path("a/\xF0\x9F\x98\x80")), 4u);  // a surrogate pair counts twice
  EXPECT_EQ(utf16_len(u8path("\xC3\xA9")), 1u);
#ifndef _WIN32
  // A name that is not UTF-8 counts as the text it shows: one U+FFFD for a cut sequence.
  EXPECT_EQ(utf16_len(fs::path(std::string("a\xE2\x82z"))), 3u);
#endif
}

}  // namespace
}  // namespace orv
