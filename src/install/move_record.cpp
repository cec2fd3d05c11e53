#include "install/move_record.h"

#include <nlohmann/json.hpp>

#include "base/utf8.h"
#include "core/own_names.h"
#include "platform/file_tree.h"
#include "platform/owned_tree.h"

namespace orv {

namespace {

constexpr auto RECORD_NAME = own::MOVE_RECORD_FILE;
// The most the record is read to: two folders and the install's top-level names.
constexpr std::uint64_t MOVE_RECORD_BOUND = platform::MIB;

}  // namespace

fs::path move_record_path(const fs::path& launcher_dir) { return launcher_dir / RECORD_NAME; }

MaybeError write_move_record(const fs::path& launcher_dir, const MoveRecord& record) {
  nlohmann::json j;
  j["from"] = path_text(record.from);
  j["to"] = path_text(record.to);
  j["copy"] = record.copy;
  j["target_existed"] = record.target_existed;
  j["target_had_state"] = record.target_had_state;
  j["texts_rewritten"] = record.texts_rewritten;
  j["entries"] = record.entries;
  nlohmann::json texts = nlohmann::json::array();
  for (const RewrittenText& t : record.texts) texts.push_back({{"file", path_text(t.file)}, {"sha256", t.sha256}});
  j["texts"] = std::move(texts);
  Result<platform::OwnedTree, FileError> folder = platform::OwnedTree::open(launcher_dir);
  if (!folder) return folder.error().text();
  return as_text(folder->write_file(RECORD_NAME, j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace)));
}

std::optional<MoveRecord> read_move_record(const fs::path& launcher_dir) {
  Result<platform::OwnedTree, FileError> folder = platform::OwnedTree::open(launcher_dir);
  if (!folder) return std::nullopt;
  Result<std::optional<platform::EntryInfo>, FileError> there = folder->entry(RECORD_NAME);
  if (!there || !there->has_value()) return std::nullopt;
  Result<std::string, FileError> text = folder->read_file(RECORD_NAME, MOVE_RECORD_BOUND);
  if (!text) return std::nullopt;
  try {
    const nlohmann::json j = nlohmann::json::parse(*text);
    MoveRecord r;
    r.from = u8path(j.at("from").get<std::string>());
    r.to = u8path(j.at("to").get<std::string>());
    r.copy = j.at("copy").get<bool>();
    r.target_existed = j.at("target_existed").get<bool>();
    r.target_had_state = j.at("target_had_state").get<bool>();
    r.texts_rewritten = j.at("texts_rewritten").get<bool>();
    r.entries = j.at("entries").get<std::vector<std::string>>();
    // (A record of an earlier launcher has none.)
    if (j.contains("texts"))
      for (const nlohmann::json& t : j.at("texts"))
        r.texts.push_back({u8path(t.at("file").get<std::string>()), t.at("sha256").get<std::string>()});
    if (r.from.is_absolute() && r.to.is_absolute()) return r;
  } catch (const nlohmann::json::exception&) {
  }
  // Only ever written whole, so this is not one of ours: nothing can be done with it.
  remove_move_record(launcher_dir);
  return std::nullopt;
}

void remove_move_record(const fs::path& launcher_dir) {
  if (Result<platform::OwnedTree, FileError> folder = platform::OwnedTree::open(launcher_dir))
    (void)folder->remove(RECORD_NAME);
}

}  // namespace orv
