#include "core/install_state.h"

#include <nlohmann/json.hpp>
#include <system_error>

#include "base/files.h"
#include "core/json_reader.h"
#include "base/utf8.h"

namespace orv {

namespace {

using namespace json_read;

const RecordFields<InstalledComponent> INSTALLED_COMPONENT{
    "InstalledComponent",
    {
        {"version", REQUIRED, [](InstalledComponent& r) { return string_sink(r.version); }},
        {"files", DEFAULTED,
         [](InstalledComponent& r) {
           return map_sink<std::string>(r.files, [](std::string& s) { return string_sink(s); });
         }},
    }};

const RecordFields<InstallState> INSTALL_STATE{
    "InstallState",
    {
        {"release", DEFAULTED, [](InstallState& r) { return opt_string_sink(r.release); }},
        {"profile", DEFAULTED, [](InstallState& r) { return opt_string_sink(r.profile); }},
        {"components", DEFAULTED,
         [](InstallState& r) {
           return map_sink<InstalledComponent>(
               r.components, [](InstalledComponent& c) { return record_sink(c, INSTALLED_COMPONENT); });
         }},
        {"close_on_launch", DEFAULTED, [](InstallState& r) { return opt_bool_sink(r.close_on_launch); }},
        {"crash_upload", DEFAULTED, [](InstallState& r) { return opt_bool_sink(r.crash_upload); }},
        {"crash_include_dump", DEFAULTED, [](InstallState& r) { return bool_sink(r.crash_include_dump); }},
        {"logs_upload", DEFAULTED, [](InstallState& r) { return opt_bool_sink(r.logs_upload); }},
        {"move_prompted", DEFAULTED, [](InstallState& r) { return bool_sink(r.move_prompted); }},
        {"save_override", DEFAULTED, [](InstallState& r) { return opt_string_sink(r.save_override); }},
        {"skip_save_checks", DEFAULTED, [](InstallState& r) { return bool_sink(r.skip_save_checks); }},
        {"me3_keep_own", DEFAULTED, [](InstallState& r) { return bool_sink(r.me3_keep_own); }},
        {"seeds_off", DEFAULTED,
         [](InstallState& r) {
           return list_sink<std::uint8_t>(r.seeds_off, [](std::uint8_t& v) { return uint_sink(v); });
         }},
    }};

template <class T>
nlohmann::ordered_json optional_json(const std::optional<T>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

fs::path state_path(const fs::path& install_dir) { return install_dir / ".orvandel" / "state.json"; }

InstallState parse_install_state(std::string_view bytes) {
  InstallState state;
  auto root = record_sink(state, INSTALL_STATE);
  if (Reader::read(bytes, *root)) return InstallState{};
  return state;
}

InstallState load_install_state(const fs::path& install_dir) {
  Result<std::string> bytes = read_file(state_path(install_dir));
  if (!bytes) return InstallState{};
  return parse_install_state(*bytes);
}

std::string serialize_install_state(const InstallState& s) {
  using J = nlohmann::ordered_json;
  J components = J::object();
  for (const auto& [id, c] : s.components) {
    J files = J::object();
    for (const auto& [path, digest] : c.files) files[path] = digest;
    J entry = J::object();
    entry["version"] = c.version;
    entry["files"] = std::move(files);
    components[id] = std::move(entry);
  }
  J seeds = J::array();
  for (std::uint8_t v : s.seeds_off) seeds.push_back(static_cast<unsigned>(v));

  J j = J::object();
  j["release"] = optional_json(s.release);
  j["profile"] = optional_json(s.profile);
  j["components"] = std::move(components);
  j["close_on_launch"] = optional_json(s.close_on_launch);
  j["crash_upload"] = optional_json(s.crash_upload);
  j["crash_include_dump"] = s.crash_include_dump;
  j["logs_upload"] = optional_json(s.logs_upload);
  j["move_prompted"] = s.move_prompted;
  j["save_override"] = optional_json(s.save_override);
  j["skip_save_checks"] = s.skip_save_checks;
  j["me3_keep_own"] = s.me3_keep_own;
  j["seeds_off"] = std::move(seeds);
  // Texts that are not valid UTF-8 are written with U+FFFD rather than refused.
  return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

MaybeError save_install_state(const InstallState& state, const fs::path& install_dir) {
  const fs::path target = state_path(install_dir);
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return path_text(target.parent_path()) + ": " + error_text(ec);
  return write_file_atomic(target, serialize_install_state(state));
}

}  // namespace orv
