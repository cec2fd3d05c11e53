// The privacy table: for each identity the launcher knows (the user's and the PC's names, the
// profile and home folders, the Steam ids), canaries are planted in every form a log may hold
// them in and in every entry an archive carries (each log, a UTF-16 Mod Engine 3 log, the
// crash's files, its kind and folder name in info.json, the note, the save's name), and none
// may reach the loopback server or an archive file.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/unicode.h"
#include "platform/identity.h"
#include "reports/bug_report.h"
#include "reports/logs_archive.h"
#include "reports/report_send.h"
#include "reports/report_world.h"
#include "support/build_paths.h"
#include "support/save_writer.h"
#include "support/zip_read.h"

namespace orv {
namespace {

using test::put_file;
constexpr std::uint64_t BASE = 76561197960265728ull;
constexpr std::uint64_t ACCOUNT = 76561198000000123ull;  // account id 39734395: STEAM_0:1:19867197
constexpr std::uint64_t SHORT_ACCOUNT = BASE + 12345;    // an account id of 5 digits, 0x3039

struct Identity {
  const char* name;
  std::string user;                    // USERNAME, and the name of the profile folder
  std::string pc;                      // COMPUTERNAME
  std::vector<std::string> spellings;  // the user name as others write it
  bool names_removed = true;           // names of 1 or 2 bytes are never replaced
};

std::string json_escaped(std::string_view text) {
  std::string out;
  for (std::uint16_t u : utf8_to_utf16(text)) {
    const bool plain = u < 0x80 && std::isalnum(static_cast<unsigned char>(u));
    out += plain ? std::string(1, static_cast<char>(u)) : fmt::format("\\u{:04x}", u);
  }
  return out;
}

std::string url_encoded(std::string_view text, bool plus_for_space = false, bool lower = false) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') out += static_cast<char>(c);
    else if (c == ' ' && plus_for_space) out += '+';
    else out += lower ? fmt::format("%{:02x}", c) : fmt::format("%{:02X}", c);
  }
  return out;
}

std::string utf16le(std::string_view utf8, bool mark) {
  std::string out = mark ? "\xFF\xFE" : "";
  for (std::uint16_t u : utf8_to_utf16(utf8)) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

std::vector<std::string> split(std::string_view text, std::string_view by) {
  std::vector<std::string> out;
  std::string word;
  for (char c : std::string(text) + std::string(1, by[0])) {
    if (by.find(c) == std::string_view::npos) {
      word += c;
    } else if (!word.empty()) {
      out.push_back(word);
      word.clear();
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& words, std::string_view with) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : std::string(with)) + w;
  return out;
}

// The path in the forms a log writes it: backslashes, slashes, JSON's doubled backslashes.
std::vector<std::string> path_forms(const fs::path& p) {
  std::string back = path_text(p), fwd = back, dbl;
  std::replace(back.begin(), back.end(), '/', '\\');
  std::replace(fwd.begin(), fwd.end(), '\\', '/');
  for (char c : back) dbl += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return {back, fwd, dbl};
}

class Privacy : public test::ReportWorld {
 protected:
  struct Planted {
    std::string text;                   // for the UTF-8 logs
    std::string utf16_text;             // for the UTF-16 Mod Engine 3 log: no code-page bytes
    std::vector<std::string> canaries;  // what no entry may hold
  };

  fs::path profile_of(std::size_t i, const Identity& id) const {
    return dir / fmt::format("p{}", i) / "Users" / u8path(id.user);
  }

  // Every form of the identity's names, homes and ids a log may hold, and the canaries the
  // scrubbed entries are searched for.
  Planted plant(std::size_t i, const Identity& id, const fs::path& profile, const fs::path& home,
                const std::string& wine_user) {
    Planted p;
    std::vector<std::string> user_forms = {id.user};
    for (const std::string& s : id.spellings) user_forms.push_back(s);
    user_forms.push_back(json_escaped(id.user));
    user_forms.push_back(url_encoded(id.user));
    user_forms.push_back(url_encoded(id.user, true, true));
    const std::vector<std::string> words = split(id.user, " ");
    if (words.size() > 1) {
      user_forms.push_back(joined(words, "\xC2\xA0"));  // a no-break space
      user_forms.push_back(joined(words, ".") + "@example.com");
      user_forms.push_back(joined(words, "+"));
    }
    if (id.user.size() >= 4) user_forms.push_back(id.user + "2");
    std::string lines = "KEEP-ME first line\n";
    for (const std::string& f : user_forms) lines += "user form [" + f + "] in {\"n\":\"" + f + "\"} end\n";
    lines += "path C:\\Users\\" + id.user + "\\AppData\\Local\\x.dll\n";
    lines += "json {\"p\":\"C:\\\\Users\\\\" + json_escaped(id.user) + "\\\\AppData\"}\n";
    lines += "url C%3A%5CUsers%5C" + url_encoded(id.user) + "%5CAppData\n";
    for (const std::string& f : path_forms(profile)) lines += "profile " + f + "\\x\n";
    lines += "pc " + id.pc + " and " + unicode_lower(id.pc) + " and " + id.pc + "-1734440000\n";
    // The Linux build's home; under Wine, the Windows build's view of the Unix home and login.
    if (!test::windows_build())
      for (const std::string& f : path_forms(home)) lines += "home " + f + "/.steam and Z:" + f + "\\x\n";
    if (test::windows_build()) lines += "wine Z:\\home\\" + wine_user + "\\x and /home/" + wine_user + "/x\n";
    lines += "steam STEAM_0:1:19867197 STEAM_1:1:19867197 [U:1:12345] userdata\\12345\\7 0x3039 0x00003039\n";
    const platform::SystemNames system = platform::system_names();
    for (const std::string& login : system.users)
      if (login.size() >= 3) lines += "user=" + login + "\n";
    for (const std::string& host : system.computers)
      if (host.size() >= 3) lines += "host=" + host + "\n";
    lines += "KEEP-ME last line " + std::to_string(i) + "\n";
    p.utf16_text = lines;
    p.text = lines;
    for (const std::string& form : platform::code_page_forms(id.user)) p.text += "code page [" + form + "]\n";

    // What must be gone: every word of every spelling in each form, the PC, the paths, the
    // ids, and the system's own names.
    if (id.names_removed) {
      std::vector<std::string> spellings = {id.user};
      for (const std::string& s : id.spellings) spellings.push_back(s);
      for (const std::string& s : spellings)
        for (const std::string& w : split(s, " '"))
          if (w.size() >= 3) {
            for (const std::string& f : {w, json_escaped(w), url_encoded(w), url_encoded(w, true, true)})
              p.canaries.push_back(f);
            for (const std::string& f : platform::code_page_forms(w)) p.canaries.push_back(f);
          }
      p.canaries.push_back(id.pc);
      p.canaries.push_back(unicode_lower(id.pc));
    }
    for (const std::string& f : path_forms(profile)) p.canaries.push_back(f);
    if (!test::windows_build())
      for (const std::string& f : path_forms(home)) p.canaries.push_back(f);
    if (test::windows_build()) p.canaries.push_back(wine_user);
    for (const char* id_form :
         {"STEAM_0:1:19867197", "STEAM_1:1:19867197", "U:1:12345", "userdata\\12345", "0x3039", "0x00003039"})
      p.canaries.push_back(id_form);
    for (const std::string& login : system.users)
      if (login.size() >= 3) p.canaries.push_back("user=" + login);
    for (const std::string& host : system.computers)
      if (host.size() >= 3) p.canaries.push_back("host=" + host);
    return p;
  }
};

TEST_F(Privacy, NoCanaryOfAKnownIdentityLeavesInAnyFormOrEntry) {
  const std::vector<Identity> identities = {
      {"a two-word name", "Zorbrak Quillon", "QWYNTHGAMINGRIG", {"ZORBRAK QUILLON", "zorbrak quillon"}},
      {"Cyrillic",
       "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2",  // Иван Петров
       "IVANS-PC",
       {"\xD0\x98\xD0\x92\xD0\x90\xD0\x9D \xD0\x9F\xD0\x95\xD0\xA2\xD0\xA0\xD0\x9E\xD0\x92",
        "\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD \xD0\xBF\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2"}},
      {"an apostrophe and an accent",
       "Se\xC3\xA1n O'Brien",
       "SEANS-LAPTOP",
       {"SE\xC3\x81N O'BRIEN", "Sea\xCC\x81n O'Brien"}},
      {"two characters", "Al", "Q7", {}, false},
      {"Chinese", "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E", "WANG-DESKTOP", {}},  // 王小明
  };
  for (std::uint64_t id : {ACCOUNT, SHORT_ACCOUNT})
    fs::create_directories(appdata() / "Nightreign" / std::to_string(id));
  const fs::path saves = appdata() / "Nightreign" / std::to_string(ACCOUNT);
  for (std::size_t i = 0; i < identities.size(); ++i) {
    const Identity& id = identities[i];
    SCOPED_TRACE(id.name);
    const fs::path profile = profile_of(i, id);
    const fs::path install = profile / "Games" / "Orvandel";
    const fs::path home = dir / "home" / fmt::format("hz-home{}", i);
    const std::string wine_user = fmt::format("hzwine{}", i);
    env.set("USERPROFILE", path_text(profile));
    env.set("USERNAME", id.user);
    env.set("COMPUTERNAME", id.pc);
    env.set("HOME", path_text(home));
    env.set("WINEHOMEDIR", "\\??\\Z:\\home\\" + wine_user);
    env.set("WINEUSERNAME", wine_user);
    const Planted p = plant(i, id, profile, home, wine_user);

    const fs::path natives = install / "natives";
    put_file(natives / "orvandel-logs" / "orvandel-events.log", p.text);
    put_file(natives / "hot-reload.log", p.text);
    // Mod Engine 3's log in UTF-16, with its byte-order mark for every other identity.
    put_file(local() / "quellbrook" / "me3" / "data" / "logs" / "orvandel-custom-save" / "me3.log",
             utf16le(p.utf16_text, i % 2 == 0));
    const fs::path crash = natives / "orvandel-logs" / "crash-reports" / (id.pc + "-1734440000");
    put_file(crash / "report.json", "{\"kind\":\"access violation in C:\\\\Users\\\\" + id.user +
                                        "\\\\AppData\\\\Local\\\\x.dll\",\"at\":\"" + path_text(install) + "\"}");
    put_file(crash / "unhandled.txt", p.text);
    const fs::path save = saves / u8path(id.user + ".orv");
    test::write_bytes(save, test::sound_save(ACCOUNT));

    ReportContents contents = gather_report(install, InstallState{});
    ASSERT_TRUE(contents.crash);
    contents.save = FoundFile{save, fs::file_size(save)};
    ReportOptions options;
    options.note = "from " + id.user + " (" + joined(split(id.user, " "), "\xC2\xA0") + ") on " + id.pc + " at " +
                   path_text(install);
    options.include_crash = true;
    options.include_save = true;
    ReportTimings timings;
    timings.report_timeout = std::chrono::seconds(20);

    auto logs = send_logs(install, manifest_url(), InstallState{});
    ASSERT_TRUE(logs) << logs.error();
    auto sent = send_bug_report(install, manifest_url(), contents, options, InstallState{}, timings);
    ASSERT_TRUE(sent) << sent.error();
    const fs::path saved = dir / fmt::format("report{}.zip", i);
    ASSERT_EQ(save_report_zip(saved, install, contents, options, InstallState{}, timings), std::nullopt);

    const std::vector<std::pair<std::string, std::string>> archives = {
        {"logs upload", server->uploads("/orvandel/logs").back().body},
        {"report upload", server->uploads("/orvandel/report").back().body},
        {"saved report", test::get_file(saved)},
    };
    for (const auto& [archive, bytes] : archives) {
      auto entries = test::read_zip_bytes(bytes, dir / "read.zip");
      ASSERT_TRUE(entries) << archive;
      std::size_t seen_logs = 0;
      for (const test::ZipEntry& e : *entries) {
        SCOPED_TRACE(archive + ": " + e.name);
        if (e.name.starts_with("save/") && id.names_removed) {
          EXPECT_EQ(e.name, "save/<user>.orv");
        }
        const bool utf16 = e.name == "me3.log";
        if (utf16) {
          EXPECT_EQ(e.data.starts_with("\xFF\xFE"), i % 2 == 0);  // sent in its own encoding
          EXPECT_EQ(e.data.find("KEEP-ME"), std::string::npos);
        }
        std::string text = e.data;
        if (utf16) {
          std::vector<std::uint16_t> units;
          for (std::size_t k = 0; k + 1 < e.data.size(); k += 2)
            units.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(e.data[k]) |
                                                       static_cast<unsigned char>(e.data[k + 1]) << 8));
          text = utf16_to_utf8(units);
        }
        if (text.find("KEEP-ME last line " + std::to_string(i)) != std::string::npos) ++seen_logs;
        for (const std::string& canary : p.canaries) {
          EXPECT_EQ(e.name.find(canary), std::string::npos) << "the entry's name holds " << canary;
          EXPECT_EQ(text.find(canary), std::string::npos) << "holds " << canary << ":\n" << text;
        }
      }
      // The planted logs are there, kept apart from what was removed: the events log and
      // Mod Engine 3's in each archive, and the extra log and the crash's text in a report.
      EXPECT_EQ(seen_logs, archive == "logs upload" ? 2u : 4u);
    }
  }
}

}  // namespace
}  // namespace orv
