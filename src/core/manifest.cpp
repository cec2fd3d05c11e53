#include "core/manifest.h"

#include "core/json_reader.h"

namespace orv {

namespace {

using namespace json_read;

const RecordFields<FileEntry> FILE_ENTRY{"FileEntry",
                                         {
                                             {"path", REQUIRED, [](FileEntry& r) { return string_sink(r.path); }},
                                             {"size", REQUIRED, [](FileEntry& r) { return uint_sink(r.size); }},
                                             {"sha256", REQUIRED, [](FileEntry& r) { return string_sink(r.sha256); }},
                                             {"config", DEFAULTED, [](FileEntry& r) { return bool_sink(r.config); }},
                                         }};

const RecordFields<Archive> ARCHIVE{"Archive",
                                    {
                                        {"url", REQUIRED, [](Archive& r) { return string_sink(r.url); }},
                                        {"size", REQUIRED, [](Archive& r) { return uint_sink(r.size); }},
                                        {"sha256", REQUIRED, [](Archive& r) { return string_sink(r.sha256); }},
                                    }};

const RecordFields<Alias> ALIAS{"Alias",
                                {
                                    {"from", REQUIRED, [](Alias& r) { return string_sink(r.from); }},
                                    {"to", REQUIRED, [](Alias& r) { return string_sink(r.to); }},
                                }};

template <class T>
std::function<std::unique_ptr<Sink>(T&)> records_of(const RecordFields<T>& record) {
  return [&record](T& item) { return record_sink(item, record); };
}

const RecordFields<Component> COMPONENT{
    "Component",
    {
        {"id", REQUIRED, [](Component& r) { return string_sink(r.id); }},
        {"name", REQUIRED, [](Component& r) { return string_sink(r.name); }},
        {"version", REQUIRED, [](Component& r) { return string_sink(r.version); }},
        {"optional", DEFAULTED, [](Component& r) { return bool_sink(r.optional); }},
        {"description", DEFAULTED, [](Component& r) { return opt_string_sink(r.description); }},
        {"files_url", DEFAULTED, [](Component& r) { return opt_string_sink(r.files_url); }},
        {"archives", DEFAULTED, [](Component& r) { return list_sink(r.archives, records_of(ARCHIVE)); }},
        {"files", REQUIRED, [](Component& r) { return list_sink(r.files, records_of(FILE_ENTRY)); }},
        {"aliases", DEFAULTED, [](Component& r) { return list_sink(r.aliases, records_of(ALIAS)); }},
    }};

const RecordFields<NewsItem> NEWS_ITEM{"NewsItem",
                                       {
                                           {"title", REQUIRED, [](NewsItem& r) { return string_sink(r.title); }},
                                           {"date", DEFAULTED, [](NewsItem& r) { return opt_string_sink(r.date); }},
                                           {"body", DEFAULTED, [](NewsItem& r) { return string_sink(r.body); }},
                                           {"url", DEFAULTED, [](NewsItem& r) { return opt_string_sink(r.url); }},
                                       }};

const RecordFields<LauncherRelease> LAUNCHER_RELEASE{
    "LauncherRelease",
    {
        {"version", REQUIRED, [](LauncherRelease& r) { return string_sink(r.version); }},
        {"url", REQUIRED, [](LauncherRelease& r) { return string_sink(r.url); }},
        {"sha256", REQUIRED, [](LauncherRelease& r) { return string_sink(r.sha256); }},
    }};

const RecordFields<Manifest> MANIFEST{
    "Manifest",
    {
        {"format", REQUIRED, [](Manifest& r) { return uint_sink(r.format); }},
        {"name", REQUIRED, [](Manifest& r) { return string_sink(r.name); }},
        {"version", REQUIRED, [](Manifest& r) { return string_sink(r.version); }},
        {"released", DEFAULTED, [](Manifest& r) { return opt_string_sink(r.released); }},
        {"profile", REQUIRED, [](Manifest& r) { return string_sink(r.profile); }},
        {"news", DEFAULTED, [](Manifest& r) { return list_sink(r.news, records_of(NEWS_ITEM)); }},
        {"components", REQUIRED, [](Manifest& r) { return list_sink(r.components, records_of(COMPONENT)); }},
        {"launcher", DEFAULTED, [](Manifest& r) { return opt_record_sink(r.launcher, LAUNCHER_RELEASE); }},
    }};

}  // namespace

Result<Manifest> parse_manifest(std::string_view bytes) {
  Manifest m;
  auto root = [&m] {
    m = Manifest{};
    return record_sink(m, MANIFEST);
  };
  if (MaybeError e = Reader::read(bytes, root)) return err(std::move(*e));
  return m;
}

}  // namespace orv
