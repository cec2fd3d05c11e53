// The gateway: every change below a trusted folder walks its path part by part and never goes
// through a link; files are written created new under a temporary name and renamed into place.
#include "platform/owned_tree.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "install/install_helpers.h"
#include "install/relocate_fixture.h"
#include "platform/fs_ops.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

using itest::read_bytes;
using itest::write_bytes;
using platform::EntryKind;
using platform::InUse;
using platform::OwnedTree;
using platform::Replace;

OwnedTree open_tree(const fs::path& root) {
  Result<OwnedTree, FileError> tree = OwnedTree::open(root);
  if (!tree) throw std::runtime_error(tree.error().text());
  return std::move(tree.value());
}

bool plant_folder_link(const fs::path& target, const fs::path& link) {
  std::error_code ec;
  fs::create_directory_symlink(target, link, ec);
  return !ec;
}

bool plant_file_link(const fs::path& target, const fs::path& link) {
  std::error_code ec;
  fs::create_symlink(target, link, ec);
  return !ec;
}

// What lies in a folder outside the tree, to tell that nothing reached it.
std::vector<std::string> contents(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    out.push_back(path_text(e.path().lexically_relative(folder)) + "=" +
                  (fs::is_regular_file(fs::symlink_status(e.path())) ? read_bytes(e.path()) : std::string("/")));
  std::sort(out.begin(), out.end());
  return out;
}

TEST(OwnedTree, PathsItWalks) {
  struct Case {
    const char* name;
    fs::path path;
    bool walked;
  };
  const Case cases[] = {
      {"a name", "a", true},
      {"a path", fs::path("a") / "b" / "c.txt", true},
      {"a trailing separator", fs::path("a") / "b" / "", true},
      {"empty", "", false},
      {"a lone dot", ".", false},
      {"dot-dot", fs::path("a") / ".." / "b", false},
      {"a dot on the way", fs::path("a") / "." / "b", false},
      {"dots and spaces, as Windows reads dot-dot", fs::path("a") / ".. " / "b", false},
      {"absolute", fs::temp_directory_path() / "x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::is_tree_relative(c.path), c.walked);
  }
}

TEST(OwnedTree, WritesAFileCreatedNewAndRenamedIntoPlace) {
  test::TempDir tmp;
  fs::create_directories(tmp / "root" / "sub");
  OwnedTree tree = open_tree(tmp / "root");
  const fs::path file = fs::path("sub") / "state.json";
  ASSERT_FALSE(tree.write_file(file, "one"));
  EXPECT_EQ(read_bytes(tmp / "root" / "sub" / "state.json"), "one");
  ASSERT_FALSE(tree.write_file(file, "two"));
  EXPECT_EQ(read_bytes(tmp / "root" / "sub" / "state.json"), "two");
  // No temporary is left beside it.
  EXPECT_EQ(test::sorted_names_in(tmp / "root" / "sub"), std::vector<std::string>{"state.json"});
  // A missing folder on the way is an error naming it; the folder is made by make_folders.
  MaybeFileError missing = tree.write_file(fs::path("new") / "x.txt", "x");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->path, tmp / "root" / "new");
  ASSERT_FALSE(tree.make_folders(fs::path("new") / "deeper"));
  EXPECT_FALSE(tree.write_file(fs::path("new") / "deeper" / "x.txt", "x"));
  EXPECT_EQ(read_bytes(tmp / "root" / "new" / "deeper" / "x.txt"), "x");
}

TEST(OwnedTree, AFileWithAnotherHardLinkIsReplacedNotWrittenInto) {
  test::TempDir tmp;
  write_bytes(tmp / "outside.txt", "player's");
  fs::create_directories(tmp / "root");
  std::error_code ec;
  fs::create_hard_link(tmp / "outside.txt", tmp / "root" / "settings.toml", ec);
  if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
  OwnedTree tree = open_tree(tmp / "root");
  ASSERT_FALSE(tree.write_file("settings.toml", "ours"));
  EXPECT_EQ(read_bytes(tmp / "root" / "settings.toml"), "ours");
  EXPECT_EQ(read_bytes(tmp / "outside.txt"), "player's");
}

// What holds a new file's temporary name goes as a name, whether the file is written whole or a
// piece at a time: the file a link leads to is neither written nor given another name, and a link
// to nothing creates nothing where it points.
TEST(OwnedTree, WhatHoldsTheTemporaryNameGoesAsAName) {
  struct Holder {
    const char* name;
    std::function<bool(const fs::path& canary, const fs::path& at)> plant;
  };
  const Holder holders[] = {
      {"a leftover", [](const fs::path&, const fs::path& at) { return write_bytes(at, "a leftover, longer"), true; }},
      {"a link to a file of the player's",
       [](const fs::path& canary, const fs::path& at) { return plant_file_link(canary, at); }},
      {"a hard link to a file of the player's",
       [](const fs::path& canary, const fs::path& at) {
         std::error_code ec;
         fs::create_hard_link(canary, at, ec);
         return !ec;
       }},
      {"a link to nothing", [](const fs::path& canary,
                               const fs::path& at) { return plant_file_link(canary.parent_path() / "elsewhere", at); }},
  };
  struct Writer {
    const char* name;
    const char* temporary;
    std::function<MaybeFileError(const OwnedTree&, const fs::path&)> write;
  };
  const Writer writers[] = {
      {"whole", "orvandel.exe.tmp",
       [](const OwnedTree& tree, const fs::path& file) { return tree.write_file(file, "new launcher"); }},
      {"in pieces", "orvandel.exe.new",
       [](const OwnedTree& tree, const fs::path& file) -> MaybeFileError {
         Result<platform::TreeFile, FileError> created = tree.create_file(file, ".new");
         if (!created) return created.error();
         for (const char* piece : {"new ", "launcher"})
           if (MaybeFileError e = created->write(piece, std::strlen(piece))) return e;
         return created->commit(false);
       }},
  };
  for (const Writer& w : writers) {
    for (const Holder& h : holders) {
      SCOPED_TRACE(std::string(w.name) + ", " + h.name);
      test::TempDir tmp;
      const fs::path canary = tmp / "outside" / "canary.txt";
      write_bytes(canary, "the player's");
      fs::create_directories(tmp / "root");
      if (!h.plant(canary, tmp / "root" / w.temporary)) continue;  // no links here
      OwnedTree tree = open_tree(tmp / "root");
      EXPECT_FALSE(w.write(tree, "orvandel.exe"));
      EXPECT_EQ(read_bytes(tmp / "root" / "orvandel.exe"), "new launcher");
      EXPECT_EQ(read_bytes(canary), "the player's");
      EXPECT_EQ(fs::hard_link_count(canary), 1u);
      EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "outside" / "elsewhere")));
      EXPECT_EQ(test::sorted_names_in(tmp / "root"), std::vector<std::string>{"orvandel.exe"});
    }
  }
}

// A folder under the temporary name stays, and is the error: the temporary's path and the
// system's own words, nothing put in place.
TEST(OwnedTree, AFolderUnderTheTemporaryNameIsTheErrorInTheSystemsWords) {
  test::TempDir tmp;
  fs::create_directories(tmp / "root" / "settings.toml.tmp" / "inside");
  OwnedTree tree = open_tree(tmp / "root");
  for (bool whole : {true, false}) {
    SCOPED_TRACE(whole);
    MaybeFileError e;
    if (whole) {
      e = tree.write_file("settings.toml", "x");
    } else {
      Result<platform::TreeFile, FileError> created = tree.create_file("settings.toml");
      if (!created) e = created.error();
    }
    ASSERT_TRUE(e);
    EXPECT_EQ(e->path, tmp / "root" / "settings.toml.tmp") << e->text();
    EXPECT_EQ(e->text(), path_text(e->path) + ": " + e->reason);
    EXPECT_EQ(e->reason, platform::os_error_text(e->code)) << e->text();
    EXPECT_EQ(e->reason.find("Input/output"), std::string::npos) << e->text();
    if (test::windows_build()) {
      EXPECT_NE(e->reason.find("(os error "), std::string::npos) << e->text();
    }
    EXPECT_FALSE(fs::exists(tmp / "root" / "settings.toml"));
    EXPECT_TRUE(fs::is_directory(tmp / "root" / "settings.toml.tmp" / "inside"));
  }
}

// A full disk is named as such, and the temporary goes with the failure.
TEST(OwnedTree, AFullDiskIsNamedAsSuch) {
  test::TempDir tmp;
  test::MountedTmpfs small(tmp / "small", "size=64k");
  if (!small) GTEST_SKIP() << small.why();
  OwnedTree tree = open_tree(small.dir());
  MaybeFileError e = tree.write_file("state.json", std::string(256 * 1024, 'x'));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->reason, std::error_code(ENOSPC, std::system_category()).message()) << e->text();
  EXPECT_TRUE(fs::is_empty(small.dir()));
}

// Another program holds the file being replaced for a moment (an antivirus scanning it): the
// rename is tried again after 0.25 s, 0.5 s, 1 s and 1.5 s; held for good, five attempts over
// 3.25 s, then the system's words, the old file kept and the temporary gone.
TEST(OwnedTree, AReplacementAnotherProgramHoldsIsTriedAgain) {
  test::TempDir tmp;
  const fs::path target = tmp / "root" / "state.json";
  write_bytes(target, "old");
  OwnedTree tree = open_tree(tmp / "root");
  {
    test::Undeletable held(target);
    if (!held) GTEST_SKIP() << held.why();
    std::thread let_go([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      held.release();
    });
    const auto start = std::chrono::steady_clock::now();
    MaybeFileError e = tree.write_file("state.json", "new");
    let_go.join();
    EXPECT_FALSE(e) << e->text();
    EXPECT_EQ(read_bytes(target), "new");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
  }
  test::Undeletable again(target);
  if (!again) GTEST_SKIP() << again.why();
  const auto start = std::chrono::steady_clock::now();
  MaybeFileError e = tree.write_file("state.json", "newer");
  const auto took = std::chrono::steady_clock::now() - start;
  again.release();
  ASSERT_TRUE(e);
  EXPECT_EQ(read_bytes(target), "new");
  EXPECT_EQ(e->path, target) << e->text();
  EXPECT_EQ(e->reason, platform::os_error_text(e->code)) << e->text();
  EXPECT_GE(took, std::chrono::milliseconds(3250));
  EXPECT_EQ(test::sorted_names_in(tmp / "root"), (std::vector<std::string>{"state.json"}));
}

TEST(OwnedTree, ANewFileLetGoUncommittedIsRemoved) {
  test::TempDir tmp;
  fs::create_directories(tmp / "root");
  OwnedTree tree = open_tree(tmp / "root");
  {
    Result<platform::TreeFile, FileError> file = tree.create_file("download.bin");
    ASSERT_TRUE(file);
    ASSERT_FALSE(file->write("part", 4));
  }
  {
    Result<platform::TreeFile, FileError> marker = tree.create_new("marker");
    ASSERT_TRUE(marker);
  }
  EXPECT_TRUE(test::sorted_names_in(tmp / "root").empty());
  Result<platform::TreeFile, FileError> marker = tree.create_new("marker");
  ASSERT_TRUE(marker);
  ASSERT_FALSE(marker->commit());
  EXPECT_TRUE(fs::exists(tmp / "root" / "marker"));
  // Its name is the point: a second one is refused.
  EXPECT_FALSE(tree.create_new("marker"));
}

TEST(OwnedTree, KeepsTheWritableBitsOfWhatItReplaces) {
  test::TempDir tmp;
  write_bytes(tmp / "root" / "private.toml", "a");
  fs::permissions(tmp / "root" / "private.toml", fs::perms::owner_read | fs::perms::owner_write);
  OwnedTree tree = open_tree(tmp / "root");
  ASSERT_FALSE(tree.write_file("private.toml", "b"));
  EXPECT_EQ(read_bytes(tmp / "root" / "private.toml"), "b");
#ifndef _WIN32
  EXPECT_EQ(fs::status(tmp / "root" / "private.toml").permissions(), fs::perms::owner_read | fs::perms::owner_write);
#endif
}

// A tree on a folder that other users share makes every file for its owner alone, whatever
// the umask lets through and whatever the file replaces; an ordinary tree leaves the umask's
// bits, as any program's new file has them.
TEST(OwnedTree, APrivateTreeMakesFilesForTheOwnerAlone) {
  if (test::windows_build()) GTEST_SKIP() << "Windows keeps the per-user temporary folder private itself";
  test::TempDir tmp;
  write_bytes(tmp / "root" / "sub" / "shared.zip", "old");
  fs::permissions(tmp / "root" / "sub" / "shared.zip", fs::perms::all);
  write_bytes(tmp / "root" / "ordinary-reference", "x");
  Result<OwnedTree, FileError> tree = OwnedTree::open_private(tmp / "root");
  ASSERT_TRUE(tree) << tree.error().text();
  Result<platform::TreeFile, FileError> file = tree->create_file("report.zip");
  ASSERT_TRUE(file) << file.error().text();
  const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
  EXPECT_EQ(fs::status(tmp / "root" / "report.zip.tmp").permissions(), owner);  // while it is written
  ASSERT_FALSE(file->write("zip", 3));
  ASSERT_FALSE(file->commit());
  EXPECT_EQ(fs::status(tmp / "root" / "report.zip").permissions(), owner);
  Result<platform::TreeFile, FileError> marker = tree->create_new("marker");
  ASSERT_TRUE(marker) << marker.error().text();
  EXPECT_EQ(fs::status(tmp / "root" / "marker").permissions(), owner);
  Result<OwnedTree, FileError> sub = tree->subtree("sub");
  ASSERT_TRUE(sub) << sub.error().text();
  ASSERT_FALSE(sub->write_file("shared.zip", "new"));
  EXPECT_EQ(fs::status(tmp / "root" / "sub" / "shared.zip").permissions(), owner);
  EXPECT_EQ(read_bytes(tmp / "root" / "sub" / "shared.zip"), "new");
  // An ordinary tree on the same folder: the bits any new file gets here.
  ASSERT_FALSE(open_tree(tmp / "root").write_file("ordinary", "x"));
  EXPECT_EQ(fs::status(tmp / "root" / "ordinary").permissions(),
            fs::status(tmp / "root" / "ordinary-reference").permissions());
}

// A link at a part on the way refuses every change, whatever the change; nothing outside
// the tree is created, written or removed.
TEST(OwnedTree, ALinkOnTheWayRefusesEveryChange) {
  test::TempDir tmp;
  write_bytes(tmp / "outside" / "victim" / "file.txt", "outside");
  write_bytes(tmp / "outside" / "victim" / "x.txt", "outside x");
  write_bytes(tmp / "root" / "own.txt", "own");
  if (!plant_folder_link(tmp / "outside", tmp / "root" / "link")) GTEST_SKIP() << "no folder links here";
  const std::vector<std::string> before = contents(tmp / "outside");
  OwnedTree tree = open_tree(tmp / "root");
  const fs::path in_link = fs::path("link") / "victim";
  struct Case {
    const char* name;
    std::function<bool()> refused;
  };
  const Case cases[] = {
      {"write_file", [&] { return tree.write_file(in_link / "file.txt", "new").has_value(); }},
      {"create_file", [&] { return !tree.create_file(in_link / "new.txt"); }},
      {"create_new", [&] { return !tree.create_new(in_link / "new.txt"); }},
      {"open_read", [&] { return !tree.open_read(in_link / "file.txt"); }},
      {"read_file", [&] { return !tree.read_file(in_link / "file.txt", 1024); }},
      {"read_pieces",
       [&] {
         bool handed = false;
         const MaybeFileError e =
             tree.read_pieces(in_link / "file.txt", 4, [&](const char*, std::size_t) { handed = true; });
         return e.has_value() && !handed;
       }},
      {"list", [&] { return !tree.list(in_link); }},
      {"make_folders", [&] { return tree.make_folders(in_link / "made").has_value(); }},
      {"subtree", [&] { return !tree.subtree(in_link); }},
      {"entry", [&] { return !tree.entry(in_link / "file.txt"); }},
      {"remove", [&] { return tree.remove(in_link / "file.txt").has_value(); }},
      {"remove_tree", [&] { return tree.remove_tree(in_link).has_value(); }},
      {"remove_empty_folder", [&] { return tree.remove_empty_folder(in_link).has_value(); }},
      {"rename out of it", [&] { return tree.rename(in_link / "file.txt", "taken.txt").has_value(); }},
      {"rename into it", [&] { return tree.rename("own.txt", in_link / "x.txt", Replace::Yes).has_value(); }},
      {"copy out of it", [&] { return tree.copy_file_from(tree, in_link / "file.txt", "copied.txt").has_value(); }},
      {"copy into it",
       [&] { return tree.copy_file_from(tree, "own.txt", in_link / "x.txt", Replace::Yes).has_value(); }},
      {"hard_link into it", [&] { return tree.hard_link("own.txt", in_link / "linked.txt").has_value(); }},
      {"set_write_time", [&] { return tree.set_write_time(in_link / "file.txt", 0).has_value(); }},
      {"rename tried once into it",
       [&] { return tree.rename("own.txt", in_link / "x.txt", Replace::Yes, InUse::Fail).has_value(); }},
      {"copy_permissions_from into it",
       [&] { return tree.copy_permissions_from(tree, "own.txt", in_link / "x.txt").has_value(); }},
      {"with_folder_of",
       [&] {
         bool used = false;
         const MaybeFileError e = tree.with_folder_of(in_link / "x.txt", [&](long long, const fs::path&) {
           used = true;
           return MaybeFileError();
         });
         return e.has_value() && !used;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.refused());
    EXPECT_EQ(contents(tmp / "outside"), before);
    EXPECT_EQ(read_bytes(tmp / "root" / "own.txt"), "own");
  }
  // The link itself is a name in the tree: it can be looked at and removed as one.
  Result<std::optional<platform::EntryInfo>, FileError> link = tree.entry("link");
  ASSERT_TRUE(link);
  ASSERT_TRUE(link->has_value());
  EXPECT_EQ(link->value().kind, EntryKind::Link);
  EXPECT_FALSE(tree.remove_tree("link"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "root" / "link")));
  EXPECT_EQ(contents(tmp / "outside"), before);
}

// A link as the last part is the entry itself: replaced or removed as a name, never
// written, read or entered through.
TEST(OwnedTree, ALinkAsTheLastPartIsANameOfItsOwn) {
  test::TempDir tmp;
  write_bytes(tmp / "outside" / "victim.txt", "outside");
  fs::create_directories(tmp / "root");
  if (!plant_file_link(tmp / "outside" / "victim.txt", tmp / "root" / "file-link") ||
      !plant_folder_link(tmp / "outside", tmp / "root" / "folder-link"))
    GTEST_SKIP() << "no links here";
  const std::vector<std::string> before = contents(tmp / "outside");
  OwnedTree tree = open_tree(tmp / "root");
  EXPECT_FALSE(tree.open_read("file-link"));
  EXPECT_FALSE(tree.create_new("file-link"));
  // Nor does a link to nothing make its target.
  if (plant_file_link(tmp / "outside" / "elsewhere", tmp / "root" / "dangling")) {
    EXPECT_FALSE(tree.create_new("dangling"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "outside" / "elsewhere")));
  }
  EXPECT_TRUE(tree.copy_file_from(tree, "file-link", "copy.txt"));
  EXPECT_TRUE(tree.remove_empty_folder("folder-link"));
  EXPECT_TRUE(tree.make_folders("folder-link"));
  EXPECT_EQ(contents(tmp / "outside"), before);
  // Writing a file of that name replaces the link.
  ASSERT_FALSE(tree.write_file("file-link", "ours"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(tmp / "root" / "file-link")));
  EXPECT_EQ(contents(tmp / "outside"), before);
  // Removing a link removes the link.
  ASSERT_FALSE(tree.remove("folder-link"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "root" / "folder-link")));
  EXPECT_EQ(contents(tmp / "outside"), before);
}

TEST(OwnedTree, RemovingATreeRemovesTheLinksInItNotWhatTheyLeadTo) {
  test::TempDir tmp;
  write_bytes(tmp / "outside" / "canary.txt", "canary");
  write_bytes(tmp / "root" / "staging" / "a" / "b.txt", "b");
  if (!plant_folder_link(tmp / "outside", tmp / "root" / "staging" / "a" / "folder-link") ||
      !plant_file_link(tmp / "outside" / "canary.txt", tmp / "root" / "staging" / "file-link"))
    GTEST_SKIP() << "no links here";
  OwnedTree tree = open_tree(tmp / "root");
  EXPECT_FALSE(tree.remove_tree("staging"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "root" / "staging")));
  EXPECT_EQ(read_bytes(tmp / "outside" / "canary.txt"), "canary");
  // Nothing there, or a missing folder on the way, is not an error.
  EXPECT_FALSE(tree.remove_tree("staging"));
  EXPECT_FALSE(tree.remove(fs::path("staging") / "x"));
}

// A read-only file does not keep an uninstall or a move from removing its folder.
TEST(OwnedTree, ReadOnlyFilesAreRemovedWithTheirTree) {
  test::TempDir tmp;
  write_bytes(tmp / "root" / "tree" / "sub" / "locked.ini", "x");
  fs::permissions(tmp / "root" / "tree" / "sub" / "locked.ini", fs::perms::owner_read | fs::perms::group_read);
  OwnedTree tree = open_tree(tmp / "root");
  EXPECT_FALSE(tree.remove_tree("tree"));
  EXPECT_FALSE(fs::exists(tmp / "root" / "tree"));
}

// Only an empty folder goes; a rename that may not replace takes not even an empty folder's place.
TEST(OwnedTree, AnEmptyFolderIsRemovedAndNeverRenamedOver) {
  test::TempDir tmp;
  fs::create_directories(tmp / "root" / "empty");
  write_bytes(tmp / "root" / "full" / "x", "x");
  OwnedTree tree = open_tree(tmp / "root");
  EXPECT_TRUE(tree.rename("full", "empty"));
  EXPECT_EQ(read_bytes(tmp / "root" / "full" / "x"), "x");
  EXPECT_TRUE(tree.remove_empty_folder("full"));
  EXPECT_EQ(read_bytes(tmp / "root" / "full" / "x"), "x");
  EXPECT_FALSE(tree.remove_empty_folder("empty"));
  EXPECT_FALSE(fs::exists(tmp / "root" / "empty"));
}

// A new file is on the disk before it takes its name, or a crash right after the rename could
// leave the name holding nothing: each way of writing one (write_file, a committed new file,
// a copy) asks the system to flush it, and only then to rename it into place. A file
// committed without the flush (a download, checked before anything relies on it) is renamed
// unflushed.
TEST(OwnedTree, ANewFileIsFlushedToTheDiskBeforeItsRename) {
  test::TempDir dir;
  write_bytes(dir / "source.txt", "copied");
  const OwnedTree tree = open_tree(dir.path());
  using platform::TreeStep;
  std::vector<std::pair<TreeStep, fs::path>> steps;
  platform::watch_tree_steps([&](TreeStep step, const fs::path& path) { steps.emplace_back(step, path); });
  struct Unwatch {
    ~Unwatch() { platform::watch_tree_steps({}); }
  } unwatch;
  struct Case {
    const char* name;
    std::function<MaybeFileError()> write;
    fs::path target;
    bool flushed;
  };
  auto committed = [&](const char* name, bool flush) {
    return [&tree, name, flush]() -> MaybeFileError {
      Result<platform::TreeFile, FileError> f = tree.create_file(name);
      if (!f) return f.error();
      if (MaybeFileError e = f->write("x", 1)) return e;
      return f->commit(flush);
    };
  };
  const Case cases[] = {
      {"write_file", [&] { return tree.write_file("written.txt", "x"); }, "written.txt", true},
      {"a new file committed", committed("committed.txt", true), "committed.txt", true},
      {"a copy", [&] { return tree.copy_file_from(tree, "source.txt", "copy.txt"); }, "copy.txt", true},
      {"a new file committed without the flush", committed("download.bin", false), "download.bin", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    steps.clear();
    ASSERT_FALSE(c.write());
    auto renamed = std::find_if(steps.begin(), steps.end(), [&](const auto& s) {
      return s.first == TreeStep::Rename && s.second.filename() == c.target;
    });
    ASSERT_NE(renamed, steps.end());
    auto flushed = std::find_if(steps.begin(), steps.end(), [](const auto& s) { return s.first == TreeStep::Flush; });
    if (!c.flushed) {
      EXPECT_EQ(flushed, steps.end());
      continue;
    }
    ASSERT_NE(flushed, steps.end());
    EXPECT_LT(flushed, renamed);
    // What is flushed is the new file, under its temporary name beside the target.
    EXPECT_EQ(flushed->second.parent_path(), renamed->second.parent_path());
    EXPECT_NE(flushed->second.filename(), c.target);
    EXPECT_EQ(path_text(flushed->second.filename()).rfind(path_text(c.target), 0), 0u);
  }
}

TEST(OwnedTree, RenamesReplaceOnlyWhenAsked) {
  test::TempDir tmp;
  write_bytes(tmp / "root" / "a", "a");
  write_bytes(tmp / "root" / "b", "b");
  OwnedTree tree = open_tree(tmp / "root");
  MaybeFileError refused = tree.rename("a", "b");
  ASSERT_TRUE(refused);
  EXPECT_EQ(read_bytes(tmp / "root" / "b"), "b");
  ASSERT_FALSE(tree.rename("a", "b", Replace::Yes));
  EXPECT_EQ(read_bytes(tmp / "root" / "b"), "a");
  EXPECT_FALSE(fs::exists(tmp / "root" / "a"));
  // A missing source names the source.
  MaybeFileError missing = tree.rename("a", "c");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->path, tmp / "root" / "a");
  // From another tree of the same volume.
  write_bytes(tmp / "other" / "moved", "m");
  OwnedTree other = open_tree(tmp / "other");
  ASSERT_FALSE(tree.rename_from(other, "moved", "moved-here"));
  EXPECT_EQ(read_bytes(tmp / "root" / "moved-here"), "m");
}

// One attempt, with the system's code in the error, for a caller that keeps its own waits.
TEST(OwnedTree, ARenameTriedOnceGivesTheSystemsCode) {
  test::TempDir tmp;
  write_bytes(tmp / "root" / "a", "a");
  write_bytes(tmp / "root" / "b", "b");
  OwnedTree tree = open_tree(tmp / "root");
  MaybeFileError taken = tree.rename("a", "b", Replace::No, InUse::Fail);
  ASSERT_TRUE(taken);
  EXPECT_TRUE(taken->code);
  EXPECT_EQ(taken->reason, platform::os_error_text(taken->code));
  ASSERT_FALSE(tree.rename("a", "b", Replace::Yes, InUse::Fail));
  EXPECT_EQ(read_bytes(tmp / "root" / "b"), "a");
}

// The permission bits go from one regular file to another; a link at either is refused.
TEST(OwnedTree, PermissionsGoFromFileToFileNeverThroughALink) {
  test::TempDir tmp;
  write_bytes(tmp / "root" / "run", "#!/bin/sh\n");
  write_bytes(tmp / "root" / "new", "#!/bin/sh\n");
  write_bytes(tmp / "outside.txt", "outside");
  fs::permissions(tmp / "root" / "run", fs::perms::owner_all);
  fs::permissions(tmp / "outside.txt", fs::perms::owner_read | fs::perms::owner_write);
  const fs::perms outside_before = fs::status(tmp / "outside.txt").permissions();
  OwnedTree tree = open_tree(tmp / "root");
  ASSERT_FALSE(tree.copy_permissions_from(tree, "run", "new"));
#ifndef _WIN32
  EXPECT_EQ(fs::status(tmp / "root" / "new").permissions(), fs::perms::owner_all);
#endif
  if (!plant_file_link(tmp / "outside.txt", tmp / "root" / "link")) GTEST_SKIP() << "no links here";
  EXPECT_TRUE(tree.copy_permissions_from(tree, "run", "link"));
  EXPECT_TRUE(tree.copy_permissions_from(tree, "link", "new"));
  EXPECT_EQ(fs::status(tmp / "outside.txt").permissions(), outside_before);
}

TEST(OwnedTree, CopiesKeepTheirBytesAndBitsAndHandEachPieceOver) {
  test::TempDir tmp;
  std::string big(3 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  write_bytes(tmp / "from" / "big.bin", big);
  write_bytes(tmp / "from" / "run.sh", "#!/bin/sh\n");
  fs::permissions(tmp / "from" / "run.sh", fs::perms::owner_all);
  write_bytes(tmp / "to" / "big.bin", "old");
  OwnedTree from = open_tree(tmp / "from");
  OwnedTree to = open_tree(tmp / "to");
  std::string seen;
  EXPECT_TRUE(to.copy_file_from(from, "big.bin", "big.bin"));  // taken, and not replaced
  EXPECT_EQ(read_bytes(tmp / "to" / "big.bin"), "old");
  ASSERT_FALSE(to.copy_file_from(from, "big.bin", "big.bin", Replace::Yes,
                                 [&](const char* p, std::size_t n) { seen.append(p, n); }));
  EXPECT_EQ(read_bytes(tmp / "to" / "big.bin"), big);
  EXPECT_EQ(seen, big);
  ASSERT_FALSE(to.copy_file_from(from, "run.sh", "run.sh"));
#ifndef _WIN32
  EXPECT_EQ(fs::status(tmp / "to" / "run.sh").permissions(), fs::perms::owner_all);
#endif
  EXPECT_EQ(test::sorted_names_in(tmp / "to"), (std::vector<std::string>{"big.bin", "run.sh"}));
}

// A failed copy names the side that failed: the missing source, or the missing folder where the
// copy goes; nothing is left behind.
TEST(OwnedTree, AFailedCopyNamesTheSideThatFailed) {
  test::TempDir tmp;
  write_bytes(tmp / "from" / "f.bin", "f");
  fs::create_directories(tmp / "to");
  OwnedTree from = open_tree(tmp / "from");
  OwnedTree to = open_tree(tmp / "to");
  MaybeFileError missing = to.copy_file_from(from, "missing.bin", "f.bin");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->path, tmp / "from" / "missing.bin") << missing->text();
  MaybeFileError no_folder = to.copy_file_from(from, "f.bin", fs::path("no-folder") / "f.bin");
  ASSERT_TRUE(no_folder);
  EXPECT_EQ(no_folder->path, tmp / "to" / "no-folder") << no_folder->text();
  EXPECT_TRUE(fs::is_empty(tmp / "to"));
}

TEST(OwnedTree, ReadsAndSeeksAnOpenedFile) {
  test::TempDir tmp;
  write_bytes(tmp / "root" / "f.bin", "0123456789");
  OwnedTree tree = open_tree(tmp / "root");
  Result<platform::TreeFile, FileError> file = tree.open_read("f.bin");
  ASSERT_TRUE(file);
  char buf[4] = {};
  ASSERT_FALSE(file->seek(3, 0));
  Result<std::size_t, FileError> got = file->read(buf, sizeof buf);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(buf, *got), "3456");
  EXPECT_EQ(file->tell(), 7u);
  EXPECT_EQ(*file->size(), 10u);
  // A folder is not a file to read.
  fs::create_directories(tmp / "root" / "d");
  EXPECT_FALSE(tree.open_read("d"));
}

// What is not a regular file is never read, and the refusal names it: a named pipe would hold
// the reader up for as long as nobody writes to it, a device such as /dev/zero never ends.
TEST(OwnedTree, ReadsRefuseWhatIsNotARegularFileAndNameIt) {
  if (test::windows_build()) GTEST_SKIP() << "no named pipes or links in a folder under Wine";
  test::TempDir tmp;
  write_bytes(tmp / "outside.txt", "outside");
  fs::create_directories(tmp / "root" / "folder");
#ifndef _WIN32
  ASSERT_EQ(::mkfifo((tmp / "root" / "pipe").c_str(), 0600), 0);
#endif
  ASSERT_TRUE(plant_file_link("/dev/zero", tmp / "root" / "zero"));
  ASSERT_TRUE(plant_file_link(tmp / "outside.txt", tmp / "root" / "link"));
  OwnedTree tree = open_tree(tmp / "root");
  struct Case {
    const char* name;
    std::string reason;  // how the refusal begins
  };
  const Case cases[] = {
      {"pipe", "a named pipe, not a regular file"},
      {"zero", platform::os_error_text(std::error_code(ELOOP, std::system_category()))},
      {"link", platform::os_error_text(std::error_code(ELOOP, std::system_category()))},
      {"folder", platform::os_error_text(std::error_code(EISDIR, std::system_category()))},
  };
  struct Reader {
    const char* name;
    std::function<std::optional<FileError>(const fs::path&)> read;
  };
  const Reader readers[] = {
      {"open_read",
       [&](const fs::path& p) -> std::optional<FileError> {
         auto f = tree.open_read(p);
         if (f) return std::nullopt;
         return f.error();
       }},
      {"read_file",
       [&](const fs::path& p) -> std::optional<FileError> {
         auto f = tree.read_file(p, platform::MIB);
         if (f) return std::nullopt;
         return f.error();
       }},
      {"read_pieces",
       [&](const fs::path& p) {
         return tree.read_pieces(p, 4096, [](const char*, std::size_t) { ADD_FAILURE() << "a piece was read"; });
       }},
  };
  for (const Case& c : cases) {
    for (const Reader& r : readers) {
      SCOPED_TRACE(std::string(c.name) + " by " + r.name);
      const auto start = std::chrono::steady_clock::now();
      const std::optional<FileError> e = r.read(c.name);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
      ASSERT_TRUE(e.has_value());
      EXPECT_EQ(e->path, tmp / "root" / c.name);
      EXPECT_TRUE(e->reason.starts_with(c.reason)) << e->reason;
    }
  }
  // A device opened as itself, in a tree on its own folder, is refused as well.
  Result<std::string, FileError> zero = open_tree("/dev").read_file("zero", platform::MIB);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().text(), "/dev/zero: a device, not a regular file; it was not read");
}

TEST(OwnedTree, AWholeReadHoldsToItsBound) {
  test::TempDir tmp;
  write_bytes(tmp / "root" / "1k", std::string(1024, 'x'));
  write_bytes(tmp / "root" / "empty", "");
  OwnedTree tree = open_tree(tmp / "root");
  Result<std::string, FileError> whole = tree.read_file("1k", platform::KIB);
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(*whole, std::string(1024, 'x'));
  Result<std::string, FileError> empty = tree.read_file("empty", 0);
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(*empty, "");
  Result<std::string, FileError> over = tree.read_file("1k", 1023);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text(),
            path_text(tmp / "root" / "1k") + ": larger than the 1023 bytes such a file may hold; it was not read");
  EXPECT_EQ(tree.read_file("1k", 512).error().reason,
            "larger than the 512 bytes such a file may hold; it was not read");
  Result<std::string, FileError> missing = tree.read_file("missing", platform::KIB);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().path, tmp / "root" / "missing");
  EXPECT_EQ(missing.error().code, std::errc::no_such_file_or_directory);
}

TEST(OwnedTree, ReadsAFileInPiecesAndAtAnyOffset) {
  test::TempDir tmp;
  write_bytes(tmp / "root" / "d" / "f.bin", "0123456789");
  OwnedTree tree = open_tree(tmp / "root");
  std::vector<std::string> pieces;
  ASSERT_FALSE(
      tree.read_pieces(fs::path("d") / "f.bin", 4, [&](const char* p, std::size_t n) { pieces.emplace_back(p, n); }));
  EXPECT_EQ(pieces, (std::vector<std::string>{"0123", "4567", "89"}));
  Result<platform::TreeFile, FileError> file = tree.open_read(fs::path("d") / "f.bin");
  ASSERT_TRUE(file);
  char buf[4] = {};
  // A positioned read takes no notice of where the file stands.
  ASSERT_FALSE(file->seek(1, 0));
  ASSERT_EQ(file->read_at(6, buf, sizeof buf).value(), 4u);
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_EQ(file->read_at(8, buf, sizeof buf).value(), 2u);
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(file->read_at(10, buf, sizeof buf).value(), 0u);
  ASSERT_EQ(file->read_at(0, buf, sizeof buf).value(), 4u);
  EXPECT_EQ(std::string(buf, 4), "0123");

  // Threads reading one open file at their own offsets each get their own bytes (the save
  // check reads its entries so).
  std::string bytes(1 << 18, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 8));
  write_bytes(tmp / "root" / "data.bin", bytes);
  Result<platform::TreeFile, FileError> data = tree.open_read("data.bin");
  ASSERT_TRUE(data);
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      std::vector<char> got(4093);
      for (int round = 0; round < 100; ++round) {
        const std::uint64_t at = (static_cast<std::uint64_t>(round) * 5003 + t * 60000) % (bytes.size() - got.size());
        auto n = data->read_at(at, got.data(), got.size());
        if (!n || *n != got.size() || std::memcmp(got.data(), bytes.data() + at, got.size()) != 0) ++wrong[t];
      }
    });
  }
  for (auto& r : readers) r.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(OwnedTree, ListsAFolderWithoutEnteringLinks) {
  test::TempDir tmp;
  write_bytes(tmp / "root" / "a.txt", "a");
  write_bytes(tmp / "root" / "sub" / "b.txt", "b");
  write_bytes(tmp / "outside" / "secret.txt", "outside");
  OwnedTree tree = open_tree(tmp / "root");
  const bool links = plant_folder_link(tmp / "outside", tmp / "root" / "link");
  auto listed = [](const Result<std::vector<platform::FolderEntry>, FileError>& r) {
    std::vector<std::string> out;
    for (const platform::FolderEntry& e : r.value())
      out.push_back(path_text(e.name) + (e.kind == EntryKind::Folder ? "/" : e.kind == EntryKind::Link ? "@" : ""));
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(listed(tree.list()),
            links ? (std::vector<std::string>{"a.txt", "link@", "sub/"}) : (std::vector<std::string>{"a.txt", "sub/"}));
  EXPECT_EQ(listed(tree.list("sub")), std::vector<std::string>{"b.txt"});
  Result<OwnedTree, FileError> sub = tree.subtree("sub");
  ASSERT_TRUE(sub);
  EXPECT_EQ(listed(sub->list()), std::vector<std::string>{"b.txt"});
  if (links) {
    Result<std::vector<platform::FolderEntry>, FileError> through = tree.list("link");
    ASSERT_FALSE(through);
    EXPECT_EQ(through.error().path, tmp / "root" / "link");
  }
  Result<std::vector<platform::FolderEntry>, FileError> missing = tree.list("missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().path, tmp / "root" / "missing");
  EXPECT_FALSE(tree.list("a.txt"));
}

TEST(OwnedTree, AnEntryGivesItsLastWrite) {
  test::TempDir tmp;
  write_bytes(tmp / "root" / "f.txt", "x");
  OwnedTree tree = open_tree(tmp / "root");
  constexpr std::uint64_t TIME = 133000000000000000ULL;  // 2022
  ASSERT_FALSE(tree.set_write_time("f.txt", TIME));
  Result<std::optional<platform::EntryInfo>, FileError> info = tree.entry("f.txt");
  ASSERT_TRUE(info && info->has_value());
  EXPECT_EQ(info->value().write_time, TIME);
}

// A folder swapped for a link after a tree was opened on it never leads a change outside.
TEST(OwnedTree, AFolderSwappedForALinkLaterLeadsNowhereOutside) {
  test::TempDir tmp;
  fs::create_directories(tmp / "root" / "staging");
  fs::create_directories(tmp / "outside");
  OwnedTree tree = open_tree(tmp / "root");
  Result<OwnedTree, FileError> staging = tree.subtree("staging");
  ASSERT_TRUE(staging);
  fs::rename(tmp / "root" / "staging", tmp / "root" / "staging-was");
  if (!plant_folder_link(tmp / "outside", tmp / "root" / "staging")) GTEST_SKIP() << "no folder links here";
  (void)staging->write_file("file.bin", "x");
  (void)tree.write_file(fs::path("staging") / "file.bin", "x");
  EXPECT_TRUE(fs::is_empty(tmp / "outside"));
}

TEST(OwnedTree, SetsAFilesWriteTime) {
  test::TempDir tmp;
  write_bytes(tmp / "root" / "f", "x");
  OwnedTree tree = open_tree(tmp / "root");
  // 2020-01-01 00:00:00 UTC in 100-ns steps since 1601.
  const std::uint64_t time = 132223104000000000ULL;
  ASSERT_FALSE(tree.set_write_time("f", time));
  const auto written = fs::last_write_time(tmp / "root" / "f");
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(written).time_since_epoch());
  EXPECT_EQ(seconds.count(), 1577836800);
}

#ifdef _WIN32
bool read_only(const fs::path& p) { return (fs::status(p).permissions() & fs::perms::owner_write) == fs::perms::none; }

void mark_read_only(const fs::path& p) { fs::permissions(p, fs::perms::owner_write, fs::perm_options::remove); }

// Windows refuses to rename onto or copy over a file with the read-only mark: a file written,
// renamed or copied over one replaces it all the same, and a copy of a read-only file is an
// ordinary file.
TEST(OwnedTree, ReadOnlyFilesAreReplacedAndCopiesAreWritable) {
  test::TempDir tmp;
  write_bytes(tmp / "root" / "written", "old");
  write_bytes(tmp / "root" / "renamed", "old");
  write_bytes(tmp / "root" / "new", "new");
  write_bytes(tmp / "root" / "copied", "old");
  write_bytes(tmp / "root" / "source", "source");
  for (const char* name : {"written", "renamed", "copied", "source"}) mark_read_only(tmp / "root" / name);
  OwnedTree tree = open_tree(tmp / "root");
  EXPECT_FALSE(tree.write_file("written", "new"));
  EXPECT_EQ(read_bytes(tmp / "root" / "written"), "new");
  EXPECT_FALSE(tree.rename("new", "renamed", Replace::Yes));
  EXPECT_EQ(read_bytes(tmp / "root" / "renamed"), "new");
  EXPECT_FALSE(tree.copy_file_from(tree, "source", "copied", Replace::Yes));
  EXPECT_EQ(read_bytes(tmp / "root" / "copied"), "source");
  EXPECT_FALSE(read_only(tmp / "root" / "copied"));
  EXPECT_FALSE(tree.copy_file_from(tree, "source", "fresh copy"));
  EXPECT_FALSE(read_only(tmp / "root" / "fresh copy"));
  EXPECT_TRUE(read_only(tmp / "root" / "source"));  // the original keeps its mark
}

// An Explorer window on a folder holds it open; removing the folder only marks it, and its
// parent cannot go until Explorer, seeing it go, lets go of it.
TEST(OwnedTree, AFolderHeldForAMomentDoesNotKeepItsParent) {
  test::TempDir tmp;
  write_bytes(tmp / "root" / "tree" / "shown" / "file.txt", "x");
  HANDLE held = CreateFileW((tmp / "root" / "tree" / "shown").c_str(), FILE_LIST_DIRECTORY,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread explorer([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CloseHandle(held);
  });
  OwnedTree tree = open_tree(tmp / "root");
  const MaybeFileError e = tree.remove_tree("tree");
  explorer.join();
  EXPECT_FALSE(e) << e->text();
  EXPECT_FALSE(platform::entry_exists(tmp / "root" / "tree"));
}

HANDLE hold(const fs::path& entry, DWORD access, DWORD share) {
  return CreateFileW(entry.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Lets go of `held` after `after`, as an indexer, Explorer's preview or a virus scanner does.
std::thread let_go_after(std::vector<HANDLE> held, std::chrono::milliseconds after) {
  return std::thread([held, after] {
    std::this_thread::sleep_for(after);
    for (HANDLE h : held) CloseHandle(h);
  });
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD SHARE_NO_DELETE = FILE_SHARE_READ | FILE_SHARE_WRITE;

// A file that a program holds for a moment: held without leave to delete, it cannot be
// removed until it is let go; held with it, it keeps its name until then on FAT32, exFAT,
// network drives and Windows before 10 1809 (and under Wine), so its folder is "not empty".
// A removal waits for it as a rename does.
TEST(OwnedTree, RemovalsWaitForAFileHeldForAMoment) {
  struct Case {
    const char* name;
    DWORD share;
    bool whole_tree;
  };
  const Case cases[] = {
      {"a tree, the file held with leave to delete", SHARE_ALL, true},
      {"a tree, the file held without leave to delete", SHARE_NO_DELETE, true},
      {"a file held without leave to delete", SHARE_NO_DELETE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir tmp;
    write_bytes(tmp / "root" / "mod" / "sub" / "held.dll", "x");
    write_bytes(tmp / "root" / "mod" / "other.dll", "y");
    const HANDLE held = hold(tmp / "root" / "mod" / "sub" / "held.dll", GENERIC_READ, c.share);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread scanner = let_go_after({held}, std::chrono::milliseconds(300));
    OwnedTree tree = open_tree(tmp / "root");
    const MaybeFileError e = c.whole_tree ? tree.remove_tree("mod") : tree.remove("mod/sub/held.dll");
    scanner.join();
    EXPECT_FALSE(e) << e->text();
    EXPECT_FALSE(
        platform::entry_exists(c.whole_tree ? tmp / "root" / "mod" : tmp / "root" / "mod" / "sub" / "held.dll"));
  }
}

// A file still held once the waits are over is named, in the system's words for a file in use.
TEST(OwnedTree, ARemovalNamesTheFileStillHeldAfterItsWaits) {
  test::TempDir tmp;
  write_bytes(tmp / "root" / "mod" / "held.dll", "x");
  const HANDLE held = hold(tmp / "root" / "mod" / "held.dll", GENERIC_READ, SHARE_ALL);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  OwnedTree tree = open_tree(tmp / "root");
  const MaybeFileError e = tree.remove_tree("mod");
  CloseHandle(held);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->path, tmp / "root" / "mod" / "held.dll");
  EXPECT_EQ(e->code.value(), ERROR_SHARING_VIOLATION);
}

// Windows will not rename a folder while a program holds a file in it (Wine only while the
// folder itself is held without leave to delete, as here besides): the rename waits as it does
// for a file, and one that cannot wait names the file held.
TEST(OwnedTree, AFolderRenameWaitsForAFileHeldInItAndNamesIt) {
  test::TempDir tmp;
  write_bytes(tmp / "root" / "mod" / "sub" / "held.dll", "x");
  write_bytes(tmp / "root" / "mod" / "free.dll", "y");
  std::vector<HANDLE> held = {hold(tmp / "root" / "mod", FILE_LIST_DIRECTORY, SHARE_NO_DELETE),
                              hold(tmp / "root" / "mod" / "sub" / "held.dll", GENERIC_READ, SHARE_NO_DELETE)};
  for (HANDLE h : held) ASSERT_NE(h, INVALID_HANDLE_VALUE);
  OwnedTree tree = open_tree(tmp / "root");
  const MaybeFileError refused = tree.rename("mod", "moved", Replace::No, InUse::Fail);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->path, tmp / "root" / "mod" / "sub" / "held.dll");
  EXPECT_TRUE(platform::is_in_use_error(refused->code)) << refused->text();
  std::thread explorer = let_go_after(held, std::chrono::milliseconds(300));
  const MaybeFileError e = tree.rename("mod", "moved");
  explorer.join();
  EXPECT_FALSE(e) << e->text();
  EXPECT_EQ(read_bytes(tmp / "root" / "moved" / "sub" / "held.dll"), "x");
}
#endif

}  // namespace
}  // namespace orv
