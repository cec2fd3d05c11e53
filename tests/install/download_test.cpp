// Downloads with digest checks, file digests and cache-busting addresses.
#include "install/download.h"

#include <fstream>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/utf8.h"
#include "core/http_client.h"
#include "install/relocate_fixture.h"
#include "platform/crypto.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace orv {
namespace {

using test::TempDir;
using test::TestServer;

const std::string EMPTY_SHA = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string digest_of(const std::string& bytes) {
  platform::Sha256 sha;
  sha.update(bytes.data(), bytes.size());
  return to_hex(sha.finish());
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131) ^ (i >> 9));
  return s;
}

class Download : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    site_ = new TempDir();
    write(site_->path() / "files" / "mod.bin", pattern(3 * 1024 * 1024 + 17));
    write(site_->path() / "empty.bin", "");
    server_ = new TestServer(site_->path());
  }
  static void TearDownTestSuite() {
    delete server_;
    delete site_;
  }
  JobProgressRef labelled(std::uint64_t total) {
    auto p = new_job_progress();
    p->start_phase("Downloading Core", "mod/mod.bin", total);
    return p;
  }

  static TempDir* site_;
  static TestServer* server_;
  TempDir dir_;
};
TempDir* Download::site_ = nullptr;
TestServer* Download::server_ = nullptr;

TEST_F(Download, AcceptsTheFileWhoseDigestMatches) {
  const std::string content = pattern(3 * 1024 * 1024 + 17);
  struct Case {
    const char* name;
    std::string digest;
  };
  const Case cases[] = {{"lower case", digest_of(content)}, {"upper case", upper(digest_of(content))}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dest = dir_.path() / "staging" / "core" / "mod" / c.name / "mod.bin";  // folders missing
    auto progress = labelled(content.size());
    auto e = download_file(server_->url("/files/mod.bin"), dest, c.digest, std::nullopt, progress);
    ASSERT_FALSE(e) << *e;
    EXPECT_EQ(read(dest), content);
    auto snap = progress->snapshot();
    EXPECT_EQ(snap.done, content.size());
    EXPECT_EQ(snap.total, content.size());
    EXPECT_EQ(snap.detail, "mod/mod.bin");
  }
}

// A body is hashed and written in blocks of 1 MiB, a few of them in flight at once: sizes
// around a block's and longer than all the blocks in flight arrive whole, and a wrong
// digest of a long one still leaves no file.
TEST_F(Download, BodiesOfEverySizeArriveWholeAndAreHashedWhole) {
  const std::size_t block = 1024 * 1024;
  for (std::size_t size : {std::size_t(1), block - 1, block, block + 1, 8 * block, 12 * block + 3}) {
    SCOPED_TRACE(size);
    const std::string content = pattern(size);
    const std::string name = "sized-" + std::to_string(size) + ".bin";
    write(site_->path() / name, content);
    fs::path dest = dir_.path() / name;
    auto e = download_file(server_->url("/" + name), dest, digest_of(content), BodySize::exactly(size), labelled(size));
    ASSERT_FALSE(e) << *e;
    EXPECT_EQ(read(dest), content);
    if (size > 8 * block) {
      e = download_file(server_->url("/" + name), dest, digest_of(content + "x"), BodySize::exactly(size), nullptr);
      ASSERT_TRUE(e);
      EXPECT_EQ(*e, server_->url("/" + name) + ": checksum mismatch, download corrupted");
      EXPECT_FALSE(fs::exists(dest));
    }
  }
}

TEST_F(Download, ReplacesAnOlderFileOfTheSameName) {
  fs::path dest = dir_.path() / "mod.bin";
  write(dest, std::string(10 * 1024 * 1024, 'x'));
  const std::string content = pattern(3 * 1024 * 1024 + 17);
  ASSERT_FALSE(download_file(server_->url("/files/mod.bin"), dest, digest_of(content), std::nullopt, nullptr));
  EXPECT_EQ(read(dest), content);
}

// A download's name is ours: a link left under it is replaced, and the file it leads
// to keeps its bytes, whether the download then succeeds or fails.
TEST_F(Download, ALinkLeftUnderTheNameIsNeverWrittenThrough) {
  const std::string content = pattern(3 * 1024 * 1024 + 17);
  const fs::path canary = dir_.path() / "NR0000.orv";
  write(canary, "the player's save");
  for (const char* digest : {"right", "wrong"}) {
    SCOPED_TRACE(digest);
    const fs::path dest = dir_.path() / "orvandel.exe.new";
    std::error_code ec;
    fs::create_symlink(canary, dest, ec);
    if (ec) GTEST_SKIP() << "no links here";
    const bool right = std::string(digest) == "right";
    auto e = download_file(server_->url("/files/mod.bin"), dest, right ? digest_of(content) : EMPTY_SHA, std::nullopt,
                           nullptr);
    EXPECT_EQ(!e, right);
    EXPECT_EQ(read(canary), "the player's save");
    if (right) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dest)));
      EXPECT_EQ(read(dest), content);
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(dest)));
    }
    fs::remove(dest, ec);
  }
}

TEST_F(Download, EmptyBodyIsAcceptedOnlyForTheDigestOfNothing) {
  fs::path dest = dir_.path() / "empty.bin";
  EXPECT_FALSE(download_file(server_->url("/empty.bin"), dest, EMPTY_SHA, std::nullopt, new_job_progress()));
  ASSERT_TRUE(fs::exists(dest));
  EXPECT_EQ(fs::file_size(dest), 0u);
  auto e = download_file(server_->url("/empty.bin"), dest, digest_of("x"), std::nullopt, new_job_progress());
  ASSERT_TRUE(e);
  EXPECT_FALSE(fs::exists(dest));
}

TEST_F(Download, MismatchDeletesTheFileAndNamesTheAddressAsGiven) {
  const std::string content = pattern(3 * 1024 * 1024 + 17);
  const std::string digest = digest_of(content);
  fs::path dest = dir_.path() / "mod.bin";
  struct Case {
    const char* name;
    std::string url;
    std::string expected;
  };
  const std::string corrupt = with_cache_buster(server_->url("/_/corrupt/files/mod.bin"), digest);
  const Case cases[] = {
      {"changed byte", corrupt, corrupt + ": checksum mismatch, download corrupted"},
      {"short digest", server_->url("/files/mod.bin"),
       server_->url("/files/mod.bin") + ": checksum mismatch, download corrupted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected_digest = std::string(c.name) == "short digest" ? digest.substr(0, 63) : digest;
    auto e = download_file(c.url, dest, expected_digest, std::nullopt, new_job_progress());
    ASSERT_TRUE(e);
    EXPECT_EQ(*e, c.expected);
    EXPECT_FALSE(fs::exists(dest));
  }
  EXPECT_NE(corrupt.find("/_/corrupt/files/mod.bin?v=" + digest.substr(0, 16)), std::string::npos);
}

TEST_F(Download, RequestFailuresNameTheAddressAndLeaveNoFile) {
  fs::path dest = dir_.path() / "never" / "file.bin";
  struct Case {
    std::string url;
    std::string client_text;
  };
  const Case cases[] = {
      {server_->url("/missing.bin"), "http status: 404"},
      {server_->url("/_/status/500"), "http status: 500"},
      {"http://127.0.0.1:1/file.bin", "connection failed"},
      {"http://no~such~host.invalid/file.bin", "host not found"},
  };
  for (const auto& c : cases) {
    auto e = download_file(c.url, dest, EMPTY_SHA, std::nullopt, new_job_progress());
    ASSERT_TRUE(e);
    EXPECT_EQ(*e, c.url + ": " + c.client_text);
    EXPECT_FALSE(fs::exists(dest));
  }
}

TEST_F(Download, BodyCutShortLeavesNoFile) {
  fs::path dest = dir_.path() / "cut.bin";
  const std::string url = server_->url("/_/cut?bytes=500000&send=20000");
  auto progress = labelled(500000);
  auto e = download_file(url, dest, EMPTY_SHA, std::nullopt, progress);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->starts_with(url + ": io: ")) << *e;
  EXPECT_FALSE(fs::exists(dest));
  EXPECT_EQ(progress->snapshot().done, 20000u);
}

TEST_F(Download, ABodyPastItsDeclaredSizeEndsThereAndLeavesNoFile) {
  const std::string content = pattern(3 * 1024 * 1024 + 17);
  struct Case {
    const char* name;
    std::string url;
    std::uint64_t size;
  };
  const Case cases[] = {
      {"endless chunked", server_->url("/_/endless?framing=chunked"), 14},
      {"endless close-delimited", server_->url("/_/endless?framing=close"), 14},
      {"lying length", server_->url("/_/endless?framing=length"), 14},
      {"gzip that inflates", server_->url("/_/endless?framing=chunked&gzip=1"), 14},
      {"one byte more", server_->url("/files/mod.bin"), content.size() - 1},
      {"an empty file", server_->url("/files/mod.bin"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dest = dir_.path() / "long.bin";
    auto progress = labelled(c.size);
    auto e = download_file(c.url, dest, digest_of(content), BodySize::at_most(c.size), progress);
    ASSERT_TRUE(e);
    // A body past the release's size is not the release's file.
    EXPECT_EQ(*e, c.url + ": checksum mismatch, download corrupted");
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_LE(progress->snapshot().done, c.size);
  }
  // Exactly the declared size is a whole download.
  fs::path dest = dir_.path() / "exact.bin";
  ASSERT_FALSE(download_file(server_->url("/files/mod.bin"), dest, digest_of(content),
                             BodySize::exactly(content.size()), nullptr));
  EXPECT_EQ(read(dest), content);
}

// A body that ends before the size the release declares is no more its file than a longer
// one, even with the digest the release gives: placed, it would be found short, and fetched
// again, by every later check. A bound alone (the launcher's) lets it through.
TEST_F(Download, ABodyShortOfItsDeclaredSizeIsRefusedAndLeavesNoFile) {
  const std::string content = pattern(3 * 1024 * 1024 + 17);
  struct Case {
    const char* name;
    std::uint64_t size;
  };
  const Case cases[] = {
      {"one byte short", content.size() + 1},
      {"far short", content.size() * 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dest = dir_.path() / "short.bin";
    auto e = download_file(server_->url("/files/mod.bin"), dest, digest_of(content), BodySize::exactly(c.size),
                           labelled(c.size));
    ASSERT_TRUE(e);
    EXPECT_EQ(*e, server_->url("/files/mod.bin") + ": checksum mismatch, download corrupted");
    EXPECT_FALSE(fs::exists(dest));
  }
  fs::path dest = dir_.path() / "bounded.bin";
  EXPECT_FALSE(download_file(server_->url("/files/mod.bin"), dest, digest_of(content),
                             BodySize::at_most(content.size() + 1), nullptr));
  EXPECT_EQ(read(dest), content);
}

// A CDN's answer: a file of zeros gzip-encoded with its packed length. One receive buffer
// of it unpacks to more than any client would hold at once.
TEST_F(Download, AGzipEncodedFileFarLargerThanItsPackedBodyDownloads) {
  const std::uint64_t size = 100ull << 20;
  platform::Sha256 sha;
  const std::string block(1 << 20, '\0');
  for (std::uint64_t done = 0; done < size; done += block.size()) sha.update(block.data(), block.size());
  const std::string url = server_->url("/_/zeros?size=" + std::to_string(size));
  fs::path dest = dir_.path() / "zeros.bin";
  auto progress = labelled(size);
  auto e = download_file(url, dest, to_hex(sha.finish()), BodySize::exactly(size), progress);
  ASSERT_FALSE(e) << *e;
  EXPECT_EQ(fs::file_size(dest), size);
  EXPECT_EQ(progress->snapshot().done, size);
}

TEST_F(Download, AStalledServerEndsTheDownloadAndLeavesNoFile) {
  platform::HttpSettings settings = client_settings(RequestKind::Download);
  settings.stall_timeout = std::chrono::seconds(2);
  const std::string url = server_->url("/_/slow?bytes=5&seconds=50");  // a byte every 10 s
  fs::path dest = dir_.path() / "stalled.bin";
  auto e = download_file(settings, url, dest, EMPTY_SHA, BodySize::exactly(5), nullptr);
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, url + ": timeout: stalled (less than 1 byte per second for 2 s)");
  EXPECT_FALSE(fs::exists(dest));
}

// A disk that fills up: the part written so far does not stay behind to keep it full.
TEST_F(Download, AFullDiskLeavesNoFile) {
  test::MountedTmpfs volume(dir_.path() / "small-volume", "size=1m");
  if (!volume) GTEST_SKIP() << volume.why();
  const fs::path small = volume.dir();
  const std::string content = pattern(3 * 1024 * 1024 + 17);
  fs::path dest = small / "mod.bin";
  auto e = download_file(server_->url("/files/mod.bin"), dest, digest_of(content), BodySize::exactly(content.size()),
                         nullptr);
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, error_text(std::make_error_code(std::errc::no_space_on_device)));
  EXPECT_FALSE(fs::exists(dest));
}

TEST_F(Download, ProgressWithoutALabelStaysUnchanged) {
  auto progress = new_job_progress();
  progress->start_phase("Downloading Core", "x", 100);
  progress->add_done(7);
  progress->clear();
  const std::string content = pattern(3 * 1024 * 1024 + 17);
  ASSERT_FALSE(
      download_file(server_->url("/files/mod.bin"), dir_.path() / "m.bin", digest_of(content), std::nullopt, progress));
  auto snap = progress->snapshot();
  EXPECT_FALSE(snap.label);
  EXPECT_EQ(snap.done, 7u);
}

TEST_F(Download, LocalFailuresUseTheSystemText) {
  write(dir_.path() / "plain-file", "not a folder");
  // The parent is a file: the folder cannot be made, and the text has no path.
  fs::path under_file = dir_.path() / "plain-file" / "sub" / "x.bin";
  auto e = download_file(server_->url("/empty.bin"), under_file, EMPTY_SHA, std::nullopt, nullptr);
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->empty());
  EXPECT_EQ(e->find("plain-file"), std::string::npos) << *e;

  // The destination is a folder: it cannot be opened for writing.
  fs::path folder = dir_.path() / "a-folder";
  fs::create_directories(folder);
  e = download_file(server_->url("/empty.bin"), folder, EMPTY_SHA, std::nullopt, nullptr);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->starts_with(path_text(folder) + ": ")) << *e;
  EXPECT_GT(e->size(), path_text(folder).size() + 2);
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST(Sha256File, DigestsOfFilesOnDisk) {
  TempDir dir;
  struct Case {
    std::string content;
    std::string digest;
  };
  const Case cases[] = {
      {"", EMPTY_SHA},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Several 1 MiB pieces and a tail.
      {pattern(3 * 1024 * 1024 + 5), digest_of(pattern(3 * 1024 * 1024 + 5))},
      {pattern(1024 * 1024), digest_of(pattern(1024 * 1024))},
  };
  int n = 0;
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(dir.path());
  ASSERT_TRUE(tree);
  for (const auto& c : cases) {
    const fs::path name = "f" + std::to_string(n++);
    write(dir.path() / name, c.content);
    auto got = sha256_file(*tree, name);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, c.digest);
  }
  auto missing = sha256_file(*tree, "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_FALSE(missing.error().empty());
}

TEST(CacheBuster, AddsTheDigestsFirstSixteenCharacters) {
  struct Case {
    std::string url, digest, expected;
  };
  const Case cases[] = {
      {"https://h/files/mod.bin", "ABCDEF0123456789ffff", "https://h/files/mod.bin?v=ABCDEF0123456789"},
      {"https://h/files/mod.bin?x=1", "0123456789abcdef00", "https://h/files/mod.bin?x=1&v=0123456789abcdef"},
      {"https://h/a?", "abc", "https://h/a?&v=abc"},
      {"https://h/a", "", "https://h/a?v="},
  };
  for (const auto& c : cases) EXPECT_EQ(with_cache_buster(c.url, c.digest), c.expected);
}

}  // namespace
}  // namespace orv
