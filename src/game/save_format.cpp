#include "game/save_format.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "base/unicode.h"
#include "base/utf8.h"
#include "platform/crypto.h"
#include "platform/fs_ops.h"
#include "platform/owned_tree.h"
#include "platform/work_lane.h"

namespace orv {

namespace {

const std::string CUT_SHORT = "the file is cut short (a partial copy?)";

std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint64_t u64_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint64_t>(u32_at(b, at)) | static_cast<std::uint64_t>(u32_at(b, at + 4)) << 32;
}

// Where the container's bytes come from: the whole file in memory, or the file itself
// read a piece at a time, so checking a save needs neither a copy of it nor of its
// decrypted entries. Several threads may read one source at once.
class SaveSource {
 public:
  virtual ~SaveSource() = default;
  std::uint64_t size() const { return size_; }
  // Exactly out.size() bytes from `at` (the caller keeps within size()); the error text
  // otherwise, in the check's own words.
  virtual MaybeError read(std::uint64_t at, std::span<std::uint8_t> out) const = 0;

 protected:
  std::uint64_t size_ = 0;
};

class MemorySource : public SaveSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> b) : b_(b) { size_ = b.size(); }
  MaybeError read(std::uint64_t at, std::span<std::uint8_t> out) const override {
    std::memcpy(out.data(), b_.data() + at, out.size());
    return std::nullopt;
  }

 private:
  std::span<const std::uint8_t> b_;
};

// A failure to read the file is `unreadable` and the system's text. The save is read through
// its own folder (a save folder, which the player's account owns): the file itself is never
// a link, a named pipe or a device, and the game may go on writing it meanwhile.
class FileSource : public SaveSource {
 public:
  static Result<std::unique_ptr<FileSource>> open(const fs::path& path, std::string_view unreadable) {
    auto folder = platform::OwnedTree::open(path.has_parent_path() ? path.parent_path() : fs::path("."));
    if (!folder) return err(std::string(unreadable) + folder.error().text_after_naming(path));
    auto file = folder->open_read(path.filename());
    if (!file) return err(std::string(unreadable) + file.error().reason);
    auto size = file->size();
    if (!size) return err(std::string(unreadable) + size.error().reason);
    return std::unique_ptr<FileSource>(new FileSource(std::move(*file), *size, unreadable));
  }
  MaybeError read(std::uint64_t at, std::span<std::uint8_t> out) const override {
    for (std::size_t got = 0; got < out.size();) {
      auto n = file_.read_at(at + got, reinterpret_cast<char*>(out.data()) + got, out.size() - got);
      if (!n) return unreadable_ + n.error().reason;
      if (*n == 0) return CUT_SHORT;  // it shrank while it was read
      got += *n;
    }
    return std::nullopt;
  }

 private:
  FileSource(platform::TreeFile file, std::uint64_t size, std::string_view unreadable)
      : file_(std::move(file)), unreadable_(unreadable) {
    size_ = size;
  }
  platform::TreeFile file_;
  std::string unreadable_;
};

// The entry name: UTF-16LE up to a 0 unit, the end of the file, or 64 units.
Result<std::string> read_entry_name(const SaveSource& src, std::uint64_t at) {
  std::uint8_t raw[128];
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof raw, src.size() - at));
  if (MaybeError e = src.read(at, std::span(raw, n))) return err(std::move(*e));
  std::vector<std::uint16_t> units;
  for (std::size_t i = 0; i + 2 <= n; i += 2) {
    std::uint16_t u = static_cast<std::uint16_t>(raw[i] | raw[i + 1] << 8);
    if (u == 0) break;
    units.push_back(u);
  }
  return utf16_to_utf8(units);
}

// Decrypted entries go through this much at a time.
constexpr std::size_t PIECE = 128 * 1024;

// What one entry holds once decrypted: whether its checksum matches, and the first bytes
// of its body.
struct EntryCheck {
  bool sound = false;
  std::uint64_t body_size = 0;
  std::uint8_t head[12] = {};  // the body's first bytes, as many as it has up to 12
};

// The bytes of ciphertext an entry of `size` bytes holds after its IV (size >= 32).
std::uint64_t cipher_bytes(std::uint32_t size) { return (size / 16) * 16 - 16; }

// What one thread of the check reuses from entry to entry. With `hash_beside`, an entry
// of more than one piece is hashed on a lane of its own while the next piece is read and
// decrypted: MD5 is most of a check's time, and the rest then runs beside it.
struct EntryBuffers {
  explicit EntryBuffers(bool hash_beside) : hash_beside(hash_beside), plain(hash_beside ? 4 : 1, PIECE) {}
  bool hash_beside;
  std::vector<std::uint8_t> cipher = std::vector<std::uint8_t>(PIECE);
  platform::BufferRing plain;
  platform::WorkLane md5_lane;
};

// Decrypts the entry's `size` bytes at `offset` (16 bytes of IV, then whole blocks) a
// piece at a time and hashes its body on the way. The plain text is a length (4 bytes,
// counting the body and the 16 bytes of MD5 that follow it), the body, the MD5 of the
// body, then padding that nothing reads.
Result<EntryCheck> check_entry(const SaveSource& src, std::uint64_t offset, std::uint32_t size, EntryBuffers& buffers) {
  EntryCheck out;
  std::uint8_t iv[16];
  if (MaybeError e = src.read(offset, iv)) return err(std::move(*e));
  const std::uint64_t total = cipher_bytes(size);  // at least one block
  platform::Aes128CbcDecryption aes(SAVE_AES_KEY, iv);
  platform::Md5 md5;
  const bool beside = buffers.hash_beside && total > PIECE;
  // However the entry ends, the lane is done with `md5` before it goes.
  struct Settle {
    platform::WorkLane& lane;
    ~Settle() { lane.wait_all(); }
  } settle{buffers.md5_lane};
  std::uint8_t stored[16];
  std::uint64_t len = 0, wanted = total;
  for (std::uint64_t at = 0; at < wanted;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(PIECE, wanted - at));
    std::uint8_t* cipher = buffers.cipher.data();
    std::uint8_t* plain = reinterpret_cast<std::uint8_t*>(buffers.plain.next().data());
    if (MaybeError e = src.read(offset + 16 + at, std::span(cipher, n))) return err(std::move(*e));
    if (!aes.update(std::span<const std::uint8_t>(cipher, n), plain)) return out;
    if (at == 0) {
      len = u32_at(std::span(plain, n), 0);
      if (len < 16 || len + 4 > total) return out;
      // Only the length, the body and its MD5 are read; whole blocks up to their end.
      wanted = (len + 4 + 15) / 16 * 16;
      out.body_size = len - 16;
      std::memcpy(out.head, plain + 4, static_cast<std::size_t>(std::min<std::uint64_t>(12, len - 16)));
    }
    // This piece's share of the body [4, len - 12) and of the stored MD5 [len - 12, len + 4).
    const std::uint64_t end = at + n;
    const std::uint64_t body_from = std::max<std::uint64_t>(at, 4), body_to = std::min<std::uint64_t>(end, len - 12);
    if (body_from < body_to) {
      const std::uint8_t* body = plain + (body_from - at);
      const std::size_t body_bytes = static_cast<std::size_t>(body_to - body_from);
      if (beside) {
        buffers.plain.read_by(buffers.md5_lane,
                              buffers.md5_lane.post([&md5, body, body_bytes] { md5.update(body, body_bytes); }));
      } else {
        md5.update(body, body_bytes);
      }
    }
    const std::uint64_t sum_from = std::max<std::uint64_t>(at, len - 12),
                        sum_to = std::min<std::uint64_t>(end, len + 4);
    if (sum_from < sum_to)
      std::memcpy(stored + (sum_from - (len - 12)), plain + (sum_from - at),
                  static_cast<std::size_t>(sum_to - sum_from));
    at = end;
  }
  buffers.md5_lane.wait_all();
  const auto digest = md5.finish();
  out.sound = std::memcmp(digest.data(), stored, 16) == 0;
  return out;
}

// What the header of entry `index` says, its name read; an error when any of it lies past
// the end of the file.
struct EntryHeader {
  std::string name;
  std::uint32_t size = 0;
  std::uint32_t data_offset = 0;
};

Result<EntryHeader> read_entry_header(const SaveSource& src, std::uint32_t index) {
  const std::uint64_t n = src.size();
  const std::uint64_t at = 64 + 32ull * index;
  if (at + 24 > n) return err(CUT_SHORT);
  std::uint8_t h[24];
  if (MaybeError e = src.read(at, h)) return err(std::move(*e));
  EntryHeader header{"", u32_at(h, 8), u32_at(h, 16)};
  const std::uint32_t name_offset = u32_at(h, 20);
  if (name_offset > n) return err(CUT_SHORT);
  Result<std::string> name = read_entry_name(src, name_offset);
  if (!name) return err(name.error());
  if (static_cast<std::uint64_t>(header.data_offset) + header.size > n) return err(CUT_SHORT);
  header.name = std::move(*name);
  return header;
}

// An entry to decrypt and hash, and what came of it.
struct EntryJob {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
  Result<EntryCheck> result = EntryCheck{};
};

// At most this many threads check one save (more only cost processor time: a save's
// slots are a few megabytes each).
constexpr std::size_t MAX_CHECKERS = 4;

// Checks every job. The MD5 of one entry cannot be split, but a save's entries can be
// checked side by side: the entries of more than one piece are shared out, the largest
// first, to as many threads as there are processors for (this one among them). A thread
// that checks alone hashes beside its reads when there is a processor to spare.
void check_entries(const SaveSource& src, std::vector<EntryJob>& jobs) {
  std::vector<EntryJob*> order;
  for (EntryJob& job : jobs) order.push_back(&job);
  std::stable_sort(order.begin(), order.end(), [](const EntryJob* a, const EntryJob* b) { return a->size > b->size; });
  const std::size_t large = static_cast<std::size_t>(
      std::count_if(jobs.begin(), jobs.end(), [](const EntryJob& job) { return cipher_bytes(job.size) > PIECE; }));
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads = std::clamp<std::size_t>(std::min(large, processors), 1, MAX_CHECKERS);
  const bool hash_beside = threads == 1 && processors >= 2;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    EntryBuffers buffers(hash_beside);
    for (std::size_t i; (i = next.fetch_add(1)) < order.size();)
      order[i]->result = check_entry(src, order[i]->offset, order[i]->size, buffers);
  };
  std::vector<std::unique_ptr<platform::WorkLane>> lanes;
  for (std::size_t t = 1; t < threads; ++t) {
    lanes.push_back(std::make_unique<platform::WorkLane>());
    lanes.back()->post(work);
  }
  work();
  for (auto& lane : lanes) lane->wait_all();
}

Result<SaveInfo> parse_source(const SaveSource& src) {
  const std::uint64_t n = src.size();
  std::uint8_t head[16];
  if (n < 4) return err("not a save file (no BND4 header)");
  if (MaybeError e = src.read(0, std::span(head, n < 16 ? 4 : 16))) return err(std::move(*e));
  if (std::memcmp(head, "BND4", 4) != 0) return err("not a save file (no BND4 header)");
  if (n < 16) return err("bad entry count");
  const std::uint32_t count = u32_at(head, 12);
  if (count == 0 || count > 64) return err("bad entry count");

  // The headers and names first, up to the first one that is wrong; then the entries
  // they name are checked, all at once; then what each came to is taken in container
  // order, so the first error in that order is the one given, as in a walk entry by entry.
  struct Walked {
    std::string name;
    std::optional<std::size_t> job;  // none: too small to hold anything, so damaged
  };
  std::vector<Walked> walked;
  std::vector<EntryJob> jobs;
  std::optional<std::string> stopped;
  for (std::uint32_t i = 0; i < count; ++i) {
    Result<EntryHeader> header = read_entry_header(src, i);
    if (!header) {
      stopped = header.error();
      break;
    }
    Walked w{std::move(header->name), std::nullopt};
    if (header->size >= 32) {
      w.job = jobs.size();
      jobs.push_back(EntryJob{header->data_offset, header->size});
    }
    walked.push_back(std::move(w));
  }
  check_entries(src, jobs);

  SaveInfo info;
  info.entry_count = count;
  bool found_user = false;
  for (const Walked& w : walked) {
    if (!w.job) {
      info.damaged.push_back(w.name);
      continue;
    }
    const Result<EntryCheck>& entry = jobs[*w.job].result;
    if (!entry) return err(entry.error());
    if (!entry->sound) {
      info.damaged.push_back(w.name);
      continue;
    }
    std::span<const std::uint8_t> body(entry->head);
    if (w.name == SAVE_USER_ENTRY && entry->body_size >= 12) {
      info.version = u32_at(body, 0);
      info.owner = u64_at(body, 4);
      found_user = true;
    } else if (w.name == SAVE_REGULATION_ENTRY) {
      info.regulation_copy =
          entry->body_size >= 4 && body[0] == 0x20 && body[1] == 0x47 && body[2] == 0x45 && body[3] == 0x52;
    }
  }
  if (stopped) return err(std::move(*stopped));
  if (!found_user && info.damaged.empty()) return err(std::string("no ") + SAVE_USER_ENTRY + " entry");
  return info;
}

}  // namespace

Result<SaveInfo> parse_save(std::span<const std::uint8_t> b) {
  MemorySource src(b);
  return parse_source(src);
}

namespace {
Result<SaveInfo> parse_file(const fs::path& path, std::string_view unreadable) {
  auto src = FileSource::open(path, unreadable);
  if (!src) return err(src.error());
  return parse_source(**src);
}
}  // namespace

Result<SaveInfo> parse_save_file(const fs::path& path) { return parse_file(path, ""); }

Result<SaveInfo> check_save_file(const fs::path& path) {
  auto info = parse_file(path, "it can't be read: ");
  if (!info) return info;
  if (auto problem = save_problem_text(*info, steam_id_from_folder(path))) return err(*problem);
  return info;
}

std::optional<std::string> save_problem_text(const SaveInfo& info, std::optional<std::uint64_t> folder_account) {
  if (!info.damaged.empty()) {
    std::string names;
    for (const auto& d : info.damaged) {
      if (!names.empty()) names += ", ";
      names += d;
    }
    return "it is damaged: the checksum of " + names + " doesn't match";
  }
  if (folder_account && *folder_account != info.owner) {
    return "it belongs to another Steam account (\u2026" + std::to_string(info.owner % 10000) +
           ", this folder is \u2026" + std::to_string(*folder_account % 10000) + ")";
  }
  return std::nullopt;
}

std::optional<std::uint64_t> parse_steam_id(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<std::uint64_t> steam_id_from_folder(const fs::path& path) {
  fs::path folder = path.parent_path();
  if (folder.empty()) return std::nullopt;
  return parse_steam_id(path_text_lossy(folder.filename()));
}

std::size_t utf16_len(const fs::path& path) { return path_utf16_len(path); }

bool is_risky_save_path(const fs::path& path) {
  if (path.has_filename()) {
    std::size_t name_len = path_utf16_len(path.filename());
    if (name_len == 10 || name_len == 14) return false;
  }
  return utf16_len(path) % 4 == 0;
}

std::optional<std::string> path_length_warning(const fs::path& path) {
  if (!is_risky_save_path(path)) return std::nullopt;
  std::size_t n = utf16_len(path);
  if (n % 8 != 0) {
    return "its path is " + std::to_string(n) + " characters, so its .bak is " + std::to_string(n + 4) +
           ", a length that can crash the game at the title screen";
  }
  return "its path is exactly " + std::to_string(n) +
         " characters, a length that can crash the game at the title screen";
}

}  // namespace orv
