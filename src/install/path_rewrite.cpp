#include "install/path_rewrite.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/files.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "core/own_names.h"
#include "core/paths.h"
#include "platform/crypto.h"
#include "platform/owned_tree.h"

namespace orv {

namespace {

// The character at `pos` carries a name on ("Orvandel2", "Orvandel_old", "Orvandel-x"),
// so what came before it is not the whole folder name.
bool carries_name_on(std::string_view text, std::size_t pos) {
  char32_t cp = 0;
  std::size_t bad = 0;
  if (unicode_detail::decode_one(text, pos, cp, bad) == 0) return false;
  return cp == '-' || cp == '_' || is_letter_or_digit(cp);
}

// One pass: every occurrence of `pattern` (ASCII case ignored, left to right, without
// overlaps) that ends at a boundary becomes `replacement`.
std::string replace_pass(const std::string& text, const std::string& pattern, const std::string& replacement,
                         bool& changed) {
  const std::string lower_text = ascii_lower(text);
  const std::string lower_pattern = ascii_lower(pattern);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (;;) {
    const std::size_t found = lower_text.find(lower_pattern, pos);
    if (found == std::string::npos) break;
    const std::size_t after = found + pattern.size();
    out.append(text, pos, found - pos);
    if (after == text.size() || !carries_name_on(text, after)) {
      out += replacement;
      changed = true;
    } else {
      out.append(text, found, pattern.size());
    }
    pos = after;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

std::string sha256_text(std::string_view text) {
  platform::Sha256 hasher;
  hasher.update(text.data(), text.size());
  return to_hex(hasher.finish());
}

bool has_extension(const fs::path& file, std::initializer_list<const char*> extensions) {
  const std::string ext = ascii_lower(path_text(file.extension()));
  for (const char* e : extensions)
    if (ext.size() > 1 && ext.substr(1) == e) return true;
  return false;
}

}  // namespace

std::string replace_separators(std::string_view path_text, std::string_view separator) {
  std::string out;
  out.reserve(path_text.size());
  for (char c : path_text) {
    if (c == '\\' || c == '/') out += separator;
    else out += c;
  }
  return out;
}

std::optional<std::string> rewrite_install_path(std::string_view text, const fs::path& old_dir,
                                                const fs::path& new_dir) {
  const std::string old_text = trim_trailing_separators(path_text_lossy(old_dir));
  const std::string new_text = trim_trailing_separators(path_text_lossy(new_dir));
  std::string current(text);
  bool changed = false;
  for (std::string_view separator : {std::string_view("\\\\"), std::string_view("/"), std::string_view("\\")}) {
    const std::string pattern = replace_separators(old_text, separator);
    if (pattern.empty()) continue;
    current = replace_pass(current, pattern, replace_separators(new_text, separator), changed);
  }
  if (!changed) return std::nullopt;
  return current;
}

MaybeError replace_file_text(const platform::OwnedTree& tree, const fs::path& relative, std::string_view text) {
  return as_text(tree.write_file(relative, text, own::REWRITE_TEMPORARY_SUFFIX));
}

std::optional<std::string> read_rewritable_text(const platform::OwnedTree& tree, const fs::path& relative) {
  // A link is left as it is: rewriting through it would change a file outside the folder.
  Result<std::optional<platform::EntryInfo>, FileError> info = tree.entry(relative);
  if (!info || !*info || (*info)->kind != platform::EntryKind::File || (*info)->size > REWRITE_SIZE_LIMIT)
    return std::nullopt;
  std::string text;
  {
    // Closed again before the file is replaced (Windows renames nothing over an open file).
    Result<platform::TreeFile, FileError> file = tree.open_read(relative);
    if (!file) return std::nullopt;
    char buffer[65536];
    for (;;) {
      Result<std::size_t, FileError> got = file->read(buffer, sizeof buffer);
      if (!got) return std::nullopt;
      if (*got == 0) break;
      text.append(buffer, *got);
      if (text.size() > REWRITE_SIZE_LIMIT) return std::nullopt;
    }
  }
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

void rewrite_file_once(const platform::OwnedTree& tree, const fs::path& relative, const fs::path& old_dir,
                       const fs::path& new_dir, RewriteLog& log) {
  const std::optional<std::string> text = read_rewritable_text(tree, relative);
  if (!text) return;
  const fs::path file = tree.path(relative);
  auto recorded =
      std::find_if(log.texts.begin(), log.texts.end(), [&](const RewrittenText& t) { return t.file == file; });
  // Rewritten by an earlier run: a second pass would rewrite a new folder that holds the old
  // one's path ("<old>.new", "<old> 2") a second time.
  if (recorded != log.texts.end() && sha256_text(*text) == recorded->sha256) return;
  const std::optional<std::string> rewritten = rewrite_install_path(*text, old_dir, new_dir);
  if (!rewritten) return;
  const std::string digest = sha256_text(*rewritten);
  if (recorded != log.texts.end()) recorded->sha256 = digest;
  else log.texts.push_back({file, digest});
  if (!log.save()) return;
  (void)replace_file_text(tree, relative, *rewritten);
}

void rewrite_scripts_in(const MovePlan& plan, const fs::path& folder, RewriteLog& log) {
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(folder);
  if (!tree) return;
  Result<std::vector<platform::FolderEntry>, FileError> listed = tree->list();
  if (!listed) return;
  std::vector<fs::path> scripts;
  for (const platform::FolderEntry& e : *listed)
    if (has_extension(e.name, {"bat", "cmd"})) scripts.push_back(e.name);
  for (const fs::path& script : scripts) rewrite_file_once(*tree, script, plan.install_dir, plan.target, log);
}

bool is_rewritable_install_file(const fs::path& relative, std::uint64_t size) {
  return size <= REWRITE_SIZE_LIMIT && has_extension(relative, {"me3", "bat", "cmd", "toml", "ini"});
}

}  // namespace orv
