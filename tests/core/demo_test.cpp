#include "core/demo.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace orv {

TEST(Demo, BaseRecordForAnUnknownState) {
  DemoData d = build_demo_data("no-such-state");
  EXPECT_EQ(d.manifest.format, 1u);
  EXPECT_EQ(d.manifest.name, "Orvandel");
  EXPECT_EQ(d.manifest.version, "0.0.51");
  EXPECT_EQ(d.manifest.released, "2026-10-22");
  EXPECT_EQ(d.manifest.profile, "orvandel.me3");
  EXPECT_FALSE(d.manifest.launcher.has_value());
  ASSERT_EQ(d.manifest.components.size(), 2u);
  EXPECT_EQ(d.manifest.components[0].id, "core");
  ASSERT_EQ(d.manifest.components[0].files.size(), 1u);
  EXPECT_EQ(d.manifest.components[0].files[0].path, "mod/regulation.bin");
  EXPECT_EQ(d.manifest.components[0].files[0].size, 2'100'000u);
  EXPECT_EQ(d.manifest.components[1].name, "Skin Overhaul");
  EXPECT_EQ(d.manifest.components[1].files[0].size, 1'610'000'000u);
  EXPECT_FALSE(d.manifest.components[1].optional);

  ASSERT_EQ(d.manifest.news.size(), 10u);
  EXPECT_EQ(d.manifest.news[0].title, "Orvandel 0.0.51");
  EXPECT_EQ(std::count(d.manifest.news[0].body.begin(), d.manifest.news[0].body.end(), '\n'), 4);
  EXPECT_EQ(d.manifest.news[1].title, "1.0.0  \xE2\x80\x94  Orvandel");
  for (unsigned n = 2; n <= 9; ++n) {
    const NewsItem& item = d.manifest.news[n];
    EXPECT_EQ(item.title, "Orvandel 0.0." + std::to_string(n));
    EXPECT_EQ(item.date, "Oct 23");
    EXPECT_FALSE(item.url.has_value());
  }

  EXPECT_EQ(d.state, demo_install_state("0.0.50"));
  EXPECT_EQ(d.pending, std::make_pair(std::uint64_t{4}, std::uint64_t{14'300'000}));
  EXPECT_FALSE(d.progress || d.status || d.lockers || d.checking);
}

TEST(Demo, InstallStateOfAVersion) {
  InstallState s = demo_install_state("1.2.3");
  EXPECT_EQ(s.release, "1.2.3");
  EXPECT_EQ(s.profile, "orvandel.me3");
  ASSERT_EQ(s.components.size(), 1u);
  EXPECT_EQ(s.components.at("core").version, "1.2.3");
  EXPECT_TRUE(s.components.at("core").files.empty());
  EXPECT_FALSE(s.close_on_launch.has_value());
  EXPECT_EQ(s.crash_upload, false);
  EXPECT_EQ(s.logs_upload, false);
  EXPECT_TRUE(s.seeds_off.empty());
}

TEST(Demo, EachStateChangesTheBase) {
  struct Case {
    const char* name;
    std::optional<std::string> release;
    std::uint64_t files, bytes;
    bool checking, progress, status, lockers, launcher;
  };
  const Case cases[] = {
      {"install", std::nullopt, 4, 1'751'000'000, false, false, false, false, false},
      {"checking", "0.0.51", 0, 0, true, false, false, false, false},
      {"checked", "0.0.51", 0, 0, false, false, true, false, false},
      {"ready", "0.0.51", 0, 0, false, false, false, false, false},
      {"locked", "0.0.50", 4, 14'300'000, false, false, true, true, false},
      {"downloading", "0.0.50", 4, 14'300'000, false, true, false, false, false},
      {"launcher-update", "0.0.51", 0, 0, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoData d = build_demo_data(c.name);
    EXPECT_EQ(d.state.release, c.release);
    EXPECT_EQ(d.pending.first, c.files);
    EXPECT_EQ(d.pending.second, c.bytes);
    EXPECT_EQ(d.checking, c.checking);
    EXPECT_EQ(d.progress.has_value(), c.progress);
    EXPECT_EQ(d.status.has_value(), c.status);
    EXPECT_EQ(d.lockers.has_value(), c.lockers);
    EXPECT_EQ(d.manifest.launcher.has_value(), c.launcher);
  }
}

TEST(Demo, InstallShowsNothingRecorded) {
  DemoData d = build_demo_data("install");
  EXPECT_EQ(d.state, InstallState{});
  EXPECT_EQ(d.manifest, build_demo_data("x").manifest);
}

TEST(Demo, CheckedAndLockedNotes) {
  DemoData checked = build_demo_data("checked");
  ASSERT_TRUE(checked.status);
  EXPECT_EQ(checked.status->text, "Up to date  \xC2\xB7  Orvandel 0.0.51, launcher 0.5.10");
  EXPECT_EQ(checked.status->colour, pack_rgba(0x78, 0xcd, 0x8c, 255));

  DemoData locked = build_demo_data("locked");
  ASSERT_TRUE(locked.status);
  ASSERT_TRUE(locked.lockers);
  EXPECT_EQ(locked.status->colour, pack_rgba(0xe8, 0x54, 0x54, 255));
  EXPECT_EQ(locked.status->text.rfind("Couldn't replace natives\\debug_nightreign.dll because", 0), 0u);
  ASSERT_EQ(locked.lockers->processes.size(), 1u);
  EXPECT_TRUE(locked.lockers->others.empty());
  EXPECT_EQ(locked.lockers->processes[0].name, "nightreign.exe");
  EXPECT_EQ(locked.lockers->processes[0].pid, 18244u);
  EXPECT_TRUE(locked.lockers->processes[0].path.has_value());
}

TEST(Demo, DownloadingAndLauncherUpdate) {
  DemoData d = build_demo_data("downloading");
  ASSERT_TRUE(d.progress);
  EXPECT_EQ(d.progress->label, "Downloading Orvandel");
  EXPECT_EQ(d.progress->detail, "mod/regulation.bin");
  EXPECT_EQ(d.progress->done, 6'100'000u);
  EXPECT_EQ(d.progress->total, 14'300'000u);

  DemoData l = build_demo_data("launcher-update");
  ASSERT_TRUE(l.manifest.launcher);
  EXPECT_EQ(l.manifest.launcher->version, "0.5.9");  // older than the running launcher
  EXPECT_TRUE(l.manifest.launcher->url.empty());
  EXPECT_TRUE(l.manifest.launcher->sha256.empty());
}

}  // namespace orv
