#include "platform/registry.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "base/ascii.h"
#include "base/files.h"
#include "base/utf8.h"
#include "platform/env.h"
#include "platform/owned_tree.h"

namespace orv::platform {

namespace {

namespace fs = std::filesystem;

// Steam's KeyValues text: "key" "value" pairs and "key" { ... } blocks. Keys of the
// registry tree are matched without regard to ASCII case, as Steam does.
struct VdfNode {
  std::map<std::string, std::string> values;
  std::map<std::string, std::unique_ptr<VdfNode>> children;
};

class VdfParser {
 public:
  explicit VdfParser(std::string_view text) : t_(text) {}

  void parse_into(VdfNode& node, bool top) {
    while (true) {
      skip();
      if (i_ >= t_.size()) return;
      if (t_[i_] == '}') {
        ++i_;
        if (!top) return;
        continue;
      }
      auto key = token();
      if (!key) return;
      skip();
      if (i_ < t_.size() && t_[i_] == '{') {
        ++i_;
        auto& child = node.children[ascii_lower(*key)];
        if (!child) child = std::make_unique<VdfNode>();
        parse_into(*child, false);
      } else {
        auto value = token();
        if (!value) return;
        node.values[ascii_lower(*key)] = *value;
      }
    }
  }

 private:
  void skip() {
    while (i_ < t_.size()) {
      if (std::isspace(static_cast<unsigned char>(t_[i_]))) {
        ++i_;
      } else if (t_.compare(i_, 2, "//") == 0) {
        while (i_ < t_.size() && t_[i_] != '\n') ++i_;
      } else {
        break;
      }
    }
  }

  std::optional<std::string> token() {
    if (i_ >= t_.size()) return std::nullopt;
    std::string out;
    if (t_[i_] == '"') {
      ++i_;
      while (i_ < t_.size() && t_[i_] != '"') {
        if (t_[i_] == '\\' && i_ + 1 < t_.size()) {
          char c = t_[++i_];
          out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
          out += t_[i_];
        }
        ++i_;
      }
      if (i_ < t_.size()) ++i_;
      return out;
    }
    while (i_ < t_.size() && !std::isspace(static_cast<unsigned char>(t_[i_])) && t_[i_] != '{' && t_[i_] != '}')
      out += t_[i_++];
    if (out.empty()) return std::nullopt;
    return out;
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

std::vector<fs::path> vdf_candidates() {
  auto home = get_env("HOME");
  if (!home || home->empty()) return {};
  fs::path h = u8path(*home);
  return {h / ".steam" / "registry.vdf", h / ".steam" / "steam" / "registry.vdf"};
}

std::optional<VdfNode> load_registry() {
  for (const auto& p : vdf_candidates()) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) continue;
    // Steam's folders are trusted as named (~/.steam/steam is a link of Steam's own); the file
    // itself is read as a file of at most a few MiB.
    Result<OwnedTree, FileError> folder = OwnedTree::open(p.parent_path());
    if (!folder) return std::nullopt;
    auto text = folder->read_file(p.filename(), 16 * MIB);
    if (!text) return std::nullopt;
    VdfNode root;
    VdfParser(*text).parse_into(root, true);
    return root;
  }
  return std::nullopt;
}

const VdfNode* walk(const VdfNode& root, std::initializer_list<const char*> keys) {
  const VdfNode* n = &root;
  for (const char* k : keys) {
    auto it = n->children.find(k);
    if (it == n->children.end()) return nullptr;
    n = it->second.get();
  }
  return n;
}

const VdfNode* steam_key(const VdfNode& root) { return walk(root, {"registry", "hkcu", "software", "valve", "steam"}); }

std::optional<std::uint32_t> parse_u32(const std::string& s) {
  if (s.empty() || s.size() > 10) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

std::string quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::optional<std::uint32_t> read_steam_dword(std::string_view name) {
  auto root = load_registry();
  if (!root) return std::nullopt;
  const VdfNode* steam = steam_key(*root);
  if (!steam) return std::nullopt;
  auto ap = steam->children.find("activeprocess");
  if (ap == steam->children.end()) return std::nullopt;
  auto v = ap->second->values.find(ascii_lower(name));
  if (v == ap->second->values.end()) return std::nullopt;
  return parse_u32(v->second);
}

std::optional<std::string> read_steam_exe() {
  auto root = load_registry();
  if (!root) return std::nullopt;
  const VdfNode* steam = steam_key(*root);
  if (!steam) return std::nullopt;
  auto v = steam->values.find("steamexe");
  if (v == steam->values.end()) return std::nullopt;
  return v->second;
}

std::optional<std::string> query_active_user_output() {
  // Like `reg query`, a missing value prints nothing on standard output rather than failing to run.
  auto user = read_steam_dword("ActiveUser");
  if (!user) return std::string();
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", *user);
  return std::string("\nHKEY_CURRENT_USER\\Software\\Valve\\Steam\\ActiveProcess\n    ActiveUser    REG_DWORD    ") +
         hex + "\n\n";
}

MaybeError write_steam_registry(const SteamRegistryValues& values) {
  auto home = get_env("HOME");
  if (!home || home->empty()) return std::string("HOME is not set");
  std::string text =
      "\"Registry\"\n{\n\t\"HKCU\"\n\t{\n\t\t\"Software\"\n\t\t{\n\t\t\t\"Valve\"\n\t\t\t{"
      "\n\t\t\t\t\"Steam\"\n\t\t\t\t{\n";
  if (values.steam_exe) text += "\t\t\t\t\t\"SteamExe\"\t\t" + quote(*values.steam_exe) + "\n";
  text += "\t\t\t\t\t\"ActiveProcess\"\n\t\t\t\t\t{\n";
  if (values.pid) text += "\t\t\t\t\t\t\"pid\"\t\t\"" + std::to_string(*values.pid) + "\"\n";
  if (values.active_user) text += "\t\t\t\t\t\t\"ActiveUser\"\t\t\"" + std::to_string(*values.active_user) + "\"\n";
  text += "\t\t\t\t\t}\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";
  Result<OwnedTree, FileError> folder = OwnedTree::open_or_create(u8path(*home) / ".steam");
  if (!folder) return folder.error().text();
  return as_text(folder->write_file("registry.vdf", text));
}

}  // namespace orv::platform
