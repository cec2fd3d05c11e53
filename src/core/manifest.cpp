#include "core/manifest.h"

#include <algorithm>
#include <cstring>

#include "core/json_reader.h"

namespace orv {

namespace {

// How many entries the list of files of each component holds, by the component's place in
// the manifest being read on this thread: each list is given its room at once rather than
// growing entry by entry (a large release's list was moved and its pages touched anew at
// every step).
struct FileListSizes {
  const Manifest* manifest = nullptr;
  std::vector<std::size_t> sizes;
};
thread_local const FileListSizes* file_list_sizes = nullptr;

std::size_t file_list_size(const Component& c) {
  const FileListSizes* lists = file_list_sizes;
  if (!lists || !lists->manifest) return 0;
  const std::vector<Component>& read = lists->manifest->components;
  // The component being read is the last one so far.
  if (read.empty() || &read.back() != &c || read.size() > lists->sizes.size()) return 0;
  return lists->sizes[read.size() - 1];
}

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// For each element of the top-level list "components", the number of elements of the list
// under its key "files", counted without checking the syntax (the reader does that); 0 for
// a component written as an array, whose list is left to grow.
std::vector<std::size_t> count_file_lists(std::string_view bytes) {
  constexpr int COMPONENT = 3, LIST = 4;  // depths: the component's braces, its list's brackets
  // The text of the shortest entry, {"path":"","size":0,"sha256":""}, and a comma.
  constexpr std::size_t SHORTEST_ENTRY = 34;
  std::vector<std::size_t> sizes;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  int depth = 0;               // brackets and braces open
  bool in_components = false;  // in the value of the top-level key "components"
  bool files_key = false;      // the last token was the key "files" of a component
  bool counting = false;       // in a list of files
  std::size_t elements = 0;    // of the list counted: its commas, and one when it holds any
  const char* list_start = p;
  bool any = false;
  while (p < end) {
    const char c = *p++;
    switch (c) {
      case '"': {
        const char* const start = p;
        // The closing quote is one that an even run of backslashes goes before.
        for (;;) {
          p = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
          if (!p) return sizes;
          const char* b = p;
          while (b > start && b[-1] == '\\') --b;
          if ((p - b) % 2 == 0) break;
          ++p;
        }
        const std::string_view text(start, static_cast<std::size_t>(p - start));
        ++p;
        files_key = false;
        if (depth == LIST && counting) any = true;
        if (depth != 1 && depth != COMPONENT) break;
        while (p < end && is_json_space(*p)) ++p;
        if (p < end && *p == ':') {
          ++p;
          if (depth == 1) in_components = text == "components";
          files_key = depth == COMPONENT && in_components && text == "files";
        }
        break;
      }
      case '[':
      case '{':
        if (depth == LIST && counting) any = true;
        if (depth == COMPONENT - 1 && in_components) sizes.push_back(0);
        if (c == '[' && files_key && depth == COMPONENT) {
          counting = true;
          list_start = p;
          elements = 0;
          any = false;
        }
        files_key = false;
        ++depth;
        break;
      case ']':
      case '}':
        if (depth == LIST && counting) {
          // Never more room than the list's text could fill with whole entries: a list of
          // empty elements is refused by the reader, and makes no room first.
          const auto fit = static_cast<std::size_t>(p - list_start) / SHORTEST_ENTRY;
          if (!sizes.empty()) sizes.back() = std::min(elements + (any ? 1 : 0), fit);
          counting = false;
        }
        files_key = false;
        --depth;
        break;
      case ',':
        if (depth == LIST && counting) ++elements;
        files_key = false;
        break;
      default:
        if (is_json_space(c)) break;
        if (depth == LIST && counting) any = true;
        files_key = false;
        break;
    }
  }
  return sizes;
}

const json_read::RecordFields<FileEntry> FILE_ENTRY{
    "FileEntry",
    {
        {"path", json_read::REQUIRED, [](FileEntry& r) { return json_read::string_sink(r.path); }},
        {"size", json_read::REQUIRED, [](FileEntry& r) { return json_read::uint_sink(r.size); }},
        {"sha256", json_read::REQUIRED, [](FileEntry& r) { return json_read::string_sink(r.sha256); }},
        {"config", json_read::DEFAULTED, [](FileEntry& r) { return json_read::bool_sink(r.config); }},
    }};

const json_read::RecordFields<Archive> ARCHIVE{
    "Archive",
    {
        {"url", json_read::REQUIRED, [](Archive& r) { return json_read::string_sink(r.url); }},
        {"size", json_read::REQUIRED, [](Archive& r) { return json_read::uint_sink(r.size); }},
        {"sha256", json_read::REQUIRED, [](Archive& r) { return json_read::string_sink(r.sha256); }},
    }};

const json_read::RecordFields<Alias> ALIAS{
    "Alias",
    {
        {"from", json_read::REQUIRED, [](Alias& r) { return json_read::string_sink(r.from); }},
        {"to", json_read::REQUIRED, [](Alias& r) { return json_read::string_sink(r.to); }},
    }};

template <class T>
std::function<std::unique_ptr<json_read::Sink>(T&)> records_of(const json_read::RecordFields<T>& record) {
  return [&record](T& item) { return json_read::record_sink(item, record); };
}

const json_read::RecordFields<Component> COMPONENT{
    "Component",
    {
        {"id", json_read::REQUIRED, [](Component& r) { return json_read::string_sink(r.id); }},
        {"name", json_read::REQUIRED, [](Component& r) { return json_read::string_sink(r.name); }},
        {"version", json_read::REQUIRED, [](Component& r) { return json_read::string_sink(r.version); }},
        {"optional", json_read::DEFAULTED, [](Component& r) { return json_read::bool_sink(r.optional); }},
        {"description", json_read::DEFAULTED, [](Component& r) { return json_read::opt_string_sink(r.description); }},
        {"files_url", json_read::DEFAULTED, [](Component& r) { return json_read::opt_string_sink(r.files_url); }},
        {"archives", json_read::DEFAULTED,
         [](Component& r) { return json_read::list_sink(r.archives, records_of(ARCHIVE)); }},
        {"files", json_read::REQUIRED,
         [](Component& r) {
           r.files.reserve(file_list_size(r));
           return json_read::list_sink(r.files, records_of(FILE_ENTRY));
         }},
        {"aliases", json_read::DEFAULTED,
         [](Component& r) { return json_read::list_sink(r.aliases, records_of(ALIAS)); }},
    }};

const json_read::RecordFields<NewsItem> NEWS_ITEM{
    "NewsItem",
    {
        {"title", json_read::REQUIRED, [](NewsItem& r) { return json_read::string_sink(r.title); }},
        {"date", json_read::DEFAULTED, [](NewsItem& r) { return json_read::opt_string_sink(r.date); }},
        {"body", json_read::DEFAULTED, [](NewsItem& r) { return json_read::string_sink(r.body); }},
        {"url", json_read::DEFAULTED, [](NewsItem& r) { return json_read::opt_string_sink(r.url); }},
    }};

const json_read::RecordFields<LauncherRelease> LAUNCHER_RELEASE{
    "LauncherRelease",
    {
        {"version", json_read::REQUIRED, [](LauncherRelease& r) { return json_read::string_sink(r.version); }},
        {"url", json_read::REQUIRED, [](LauncherRelease& r) { return json_read::string_sink(r.url); }},
        {"sha256", json_read::REQUIRED, [](LauncherRelease& r) { return json_read::string_sink(r.sha256); }},
    }};

const json_read::RecordFields<Manifest> MANIFEST{
    "Manifest",
    {
        {"format", json_read::REQUIRED, [](Manifest& r) { return json_read::uint_sink(r.format); }},
        {"name", json_read::REQUIRED, [](Manifest& r) { return json_read::string_sink(r.name); }},
        {"version", json_read::REQUIRED, [](Manifest& r) { return json_read::string_sink(r.version); }},
        {"released", json_read::DEFAULTED, [](Manifest& r) { return json_read::opt_string_sink(r.released); }},
        {"profile", json_read::REQUIRED, [](Manifest& r) { return json_read::string_sink(r.profile); }},
        {"news", json_read::DEFAULTED, [](Manifest& r) { return json_read::list_sink(r.news, records_of(NEWS_ITEM)); }},
        {"components", json_read::REQUIRED,
         [](Manifest& r) { return json_read::list_sink(r.components, records_of(COMPONENT)); }},
        {"launcher", json_read::DEFAULTED,
         [](Manifest& r) { return json_read::opt_record_sink(r.launcher, LAUNCHER_RELEASE); }},
    }};

}  // namespace

Result<Manifest> parse_manifest(std::string_view bytes) {
  Manifest m;
  const FileListSizes lists{&m, count_file_lists(bytes)};
  struct Counted {
    explicit Counted(const FileListSizes* lists) { file_list_sizes = lists; }
    ~Counted() { file_list_sizes = nullptr; }
  } counted(&lists);
  auto root = [&m] {
    m = Manifest{};
    return json_read::record_sink(m, MANIFEST);
  };
  if (MaybeError e = json_read::Reader::read(bytes, root)) return err(std::move(*e));
  return m;
}

}  // namespace orv
