#include "core/install_state.h"

#include <string_view>
#include <system_error>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "base/utf8.h"
#include "core/json_reader.h"
#include "core/own_names.h"
#include "core/paths.h"
#include "platform/owned_tree.h"

namespace orv {

namespace {

const json_read::RecordFields<InstalledComponent> INSTALLED_COMPONENT{
    "InstalledComponent",
    {
        {"version", json_read::REQUIRED, [](InstalledComponent& r) { return json_read::string_sink(r.version); }},
        {"files", json_read::DEFAULTED,
         [](InstalledComponent& r) {
           return json_read::map_sink<std::string>(r.files, [](std::string& s) { return json_read::string_sink(s); });
         }},
        {"config", json_read::DEFAULTED,
         [](InstalledComponent& r) {
           return json_read::list_sink<std::string>(r.config, [](std::string& s) { return json_read::string_sink(s); });
         }},
    }};

const json_read::RecordFields<InstallState> INSTALL_STATE{
    "InstallState",
    {
        {"release", json_read::DEFAULTED, [](InstallState& r) { return json_read::opt_string_sink(r.release); }},
        {"profile", json_read::DEFAULTED, [](InstallState& r) { return json_read::opt_string_sink(r.profile); }},
        {"components", json_read::DEFAULTED,
         [](InstallState& r) {
           return json_read::map_sink<InstalledComponent>(
               r.components, [](InstalledComponent& c) { return json_read::record_sink(c, INSTALLED_COMPONENT); });
         }},
        {"close_on_launch", json_read::DEFAULTED,
         [](InstallState& r) { return json_read::opt_bool_sink(r.close_on_launch); }},
        {"crash_upload", json_read::DEFAULTED,
         [](InstallState& r) { return json_read::opt_bool_sink(r.crash_upload); }},
        {"crash_include_dump", json_read::DEFAULTED,
         [](InstallState& r) { return json_read::bool_sink(r.crash_include_dump); }},
        {"logs_upload", json_read::DEFAULTED, [](InstallState& r) { return json_read::opt_bool_sink(r.logs_upload); }},
        {"move_prompted", json_read::DEFAULTED, [](InstallState& r) { return json_read::bool_sink(r.move_prompted); }},
        {"save_override", json_read::DEFAULTED,
         [](InstallState& r) { return json_read::opt_string_sink(r.save_override); }},
        {"skip_save_checks", json_read::DEFAULTED,
         [](InstallState& r) { return json_read::bool_sink(r.skip_save_checks); }},
        {"me3_keep_own", json_read::DEFAULTED, [](InstallState& r) { return json_read::bool_sink(r.me3_keep_own); }},
        {"seeds_off", json_read::DEFAULTED,
         [](InstallState& r) {
           return json_read::list_sink<std::uint8_t>(r.seeds_off,
                                                     [](std::uint8_t& v) { return json_read::uint_sink(v); });
         }},
    }};

// The file's layout is nlohmann's pretty form (two spaces per level, "key": value, empty
// containers as {} and []). It is written straight into one string because building an
// order-keeping JSON object first searches its keys linearly, which made writing the
// record of a large install quadratic.
class StateWriter {
 public:
  explicit StateWriter(std::size_t expected) { out_.reserve(expected); }

  void open(char bracket) {
    out_ += bracket;
    ++depth_;
    first_ = true;
  }
  void close(char bracket) {
    --depth_;
    if (!first_) {
      out_ += '\n';
      indent();
    }
    out_ += bracket;
    first_ = false;
  }
  void key(std::string_view k) {
    item();
    text(k);
    out_ += ": ";
  }
  // The next array element.
  void element() { item(); }

  void text(std::string_view s) {
    if (plain(s)) {
      out_ += '"';
      out_ += s;
      out_ += '"';
    } else {
      // Escapes and ill-formed UTF-8 (written as U+FFFD rather than refused) follow the
      // JSON library's own rules to the byte.
      out_ += nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
  }
  void boolean(bool b) { out_ += b ? "true" : "false"; }
  void null() { out_ += "null"; }
  void number(unsigned v) { out_ += std::to_string(v); }
  template <class T>
  void optional(const std::optional<T>& v) {
    if (!v) null();
    else if constexpr (std::is_same_v<T, bool>) boolean(*v);
    else text(*v);
  }

  std::string take() { return std::move(out_); }

 private:
  // Printable ASCII without '"' and '\\' is written as it is.
  static bool plain(std::string_view s) {
    for (char c : s) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') return false;
    }
    return true;
  }
  void item() {
    if (!first_) out_ += ',';
    out_ += '\n';
    indent();
    first_ = false;
  }
  void indent() { out_.append(2 * depth_, ' '); }

  std::string out_;
  std::size_t depth_ = 0;
  bool first_ = true;
};

}  // namespace

fs::path state_path(const fs::path& install_dir) { return install_dir / own::STATE_FOLDER / own::INSTALL_STATE_FILE; }

InstallState parse_install_state(std::string_view bytes) {
  InstallState state;
  auto root = [&state] {
    state = InstallState{};
    return json_read::record_sink(state, INSTALL_STATE);
  };
  if (json_read::Reader::read(bytes, root)) return InstallState{};
  return state;
}

namespace {

// The most the state file is read to: each installed file's path and digest, for releases of
// many thousand files.
constexpr std::uint64_t INSTALL_STATE_BOUND = 64 * platform::MIB;

fs::path state_relative() { return fs::path(own::STATE_FOLDER) / own::INSTALL_STATE_FILE; }

}  // namespace

InstallState load_install_state(const fs::path& install_dir) {
  Result<platform::OwnedTree, FileError> install = platform::OwnedTree::open(install_dir);
  if (!install) return InstallState{};
  Result<std::string, FileError> bytes = install->read_file(state_relative(), INSTALL_STATE_BOUND);
  if (!bytes) return InstallState{};
  return parse_install_state(*bytes);
}

std::string serialize_install_state(const InstallState& s) {
  std::size_t expected = 512;
  for (const auto& [id, c] : s.components) {
    expected += id.size() + c.version.size() + 64;
    for (const auto& [path, digest] : c.files) expected += path.size() + digest.size() + 16;
  }
  StateWriter w(expected);
  w.open('{');
  w.key("release");
  w.optional(s.release);
  w.key("profile");
  w.optional(s.profile);
  w.key("components");
  w.open('{');
  for (const auto& [id, c] : s.components) {
    w.key(id);
    w.open('{');
    w.key("version");
    w.text(c.version);
    w.key("files");
    w.open('{');
    for (const auto& [path, digest] : c.files) {
      w.key(path);
      w.text(digest);
    }
    w.close('}');
    // Only a component with configuration files has the list: the others' records read as
    // they always have.
    if (!c.config.empty()) {
      w.key("config");
      w.open('[');
      for (const std::string& path : c.config) {
        w.element();
        w.text(path);
      }
      w.close(']');
    }
    w.close('}');
  }
  w.close('}');
  w.key("close_on_launch");
  w.optional(s.close_on_launch);
  w.key("crash_upload");
  w.optional(s.crash_upload);
  w.key("crash_include_dump");
  w.boolean(s.crash_include_dump);
  w.key("logs_upload");
  w.optional(s.logs_upload);
  w.key("move_prompted");
  w.boolean(s.move_prompted);
  w.key("save_override");
  w.optional(s.save_override);
  w.key("skip_save_checks");
  w.boolean(s.skip_save_checks);
  w.key("me3_keep_own");
  w.boolean(s.me3_keep_own);
  w.key("seeds_off");
  w.open('[');
  for (std::uint8_t v : s.seeds_off) {
    w.element();
    w.number(v);
  }
  w.close(']');
  w.close('}');
  return w.take();
}

MaybeFileError save_install_state(const InstallState& state, const fs::path& install_dir) {
  // The state folder is never reached through a link left under its name.
  Result<platform::OwnedTree, FileError> install = platform::OwnedTree::open_or_create(install_dir);
  if (!install) return install.error();
  const fs::path relative = state_relative();
  if (MaybeFileError e = install->make_folders(relative.parent_path())) return e;
  const std::string bytes = serialize_install_state(state);
  // A record that is already on disk byte for byte is left as it is (a routine check ends
  // with the state it began with); one of another size is not read at all.
  Result<std::string, FileError> current = install->read_file(relative, bytes.size());
  if (current && *current == bytes) return std::nullopt;
  return install->write_file(relative, bytes);
}

RecordedDigests::RecordedDigests(const fs::path& install_dir, const InstalledComponent* record)
    : install_dir_(install_dir), record_(record) {}

const std::string* RecordedDigests::find(const std::string& path, const std::string& key) const {
  if (!record_) return nullptr;
  if (auto it = record_->files.find(path); it != record_->files.end()) return &it->second;
  std::call_once(keyed_, [this] {
    by_key_.reserve(record_->files.size());
    for (const auto& [recorded, digest] : record_->files)
      by_key_.emplace(install_path_key(install_dir_, recorded), &digest);
  });
  auto it = by_key_.find(key);
  return it == by_key_.end() ? nullptr : it->second;
}

}  // namespace orv
