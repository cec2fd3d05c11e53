#include "core/demo.h"

#include <fmt/format.h>

#include "base/utf8.h"

namespace orv {

InstallState demo_install_state(std::string_view version) {
  InstallState s;
  s.release = std::string(version);
  s.profile = "orvandel.me3";
  s.components["core"] = InstalledComponent{std::string(version), {}};
  s.crash_upload = false;
  s.logs_upload = false;
  return s;
}

void push_demo_news_item(std::vector<NewsItem>& news, unsigned n) {
  news.push_back(NewsItem{fmt::format("Orvandel 0.0.{}", n), std::string("Oct 23"),
                          "- A sample patch note, so the News page has something to scroll.", std::nullopt});
}

std::string demo_launcher_version() { return "0.5.9"; }

namespace {

Manifest demo_manifest() {
  Manifest m;
  m.format = 1;
  m.name = "Orvandel";
  m.version = "0.0.51";
  m.released = "2026-10-22";
  m.profile = "orvandel.me3";

  Component core;
  core.id = "core";
  core.name = "Orvandel";
  core.version = "0.0.51";
  core.files.push_back(FileEntry{"mod/regulation.bin", 2'100'000, "", false});
  m.components.push_back(std::move(core));

  Component skins;
  skins.id = "skins";
  skins.name = "Skin Overhaul";
  skins.version = "1.2.0";
  skins.description = "Elden Ring and Dark Souls armor for every Nightfarer. Cosmetic only.";
  skins.files.push_back(FileEntry{"mod/parts/x.partsbnd.dcx", 1'610'000'000, "", false});
  m.components.push_back(std::move(skins));

  m.news.push_back(NewsItem{
      "Orvandel 0.0.51", std::string("Oct 22"),
      "- Two Shifting Earths at depth 6: Mountaintop and Rotted Woods in every run, with a combined world map.\n"
      "- Depth 6: three cataclysms per run; Night 1/2 bosses, nightlords and formidable enemies +50% HP.\n"
      "- Perfume bottles revive allies again; hefty pots work.\n"
      "- Skins: removed skins from other games (63 remain).\n"
      "- Crash fix in the debug DLL's damage hook.",
      std::nullopt});
  m.news.push_back(NewsItem{"1.0.0  \u2014  Orvandel", std::string("Oct 22"),
                            "First release through the Orvandel launcher. Updates only fetch the files that changed.",
                            std::nullopt});
  for (unsigned n = 2; n <= 9; ++n) push_demo_news_item(m.news, n);
  return m;
}

}  // namespace

DemoData build_demo_data(std::string_view name) {
  DemoData d;
  d.manifest = demo_manifest();
  d.state = demo_install_state("0.0.50");
  d.pending = {4, 14'300'000};

  if (name == "install") {
    d.state = InstallState{};
    d.pending.second = 1'751'000'000;
  } else if (name == "checking" || name == "checked") {
    d.state = demo_install_state("0.0.51");
    d.pending = {0, 0};
    if (name == "checking") {
      d.checking = true;
    } else {
      d.status = StatusNote{"Up to date  \u00b7  Orvandel 0.0.51, launcher 0.5.10", note_colour::success};
    }
  } else if (name == "ready") {
    d.state = demo_install_state("0.0.51");
    d.pending = {0, 0};
  } else if (name == "locked") {
    d.status = StatusNote{
        "Couldn't replace natives\\debug_nightreign.dll because Nightreign (nightreign.exe, process 18244) still "
        "has it open. Close it (or restart your PC), then press Update again.",
        note_colour::error};
    FilesInUse f;
    f.processes.push_back(
        ProcessInfo{"nightreign.exe",
                    u8path("E:\\SteamLibrary\\steamapps\\common\\ELDEN RING NIGHTREIGN\\Game\\nightreign.exe"), 18244});
    d.lockers = std::move(f);
  } else if (name == "downloading") {
    d.progress = ProgressSnapshot{std::string("Downloading Orvandel"), "mod/regulation.bin", 6'100'000, 14'300'000};
  } else if (name == "launcher-update") {
    d.state = demo_install_state("0.0.51");
    d.pending = {0, 0};
    d.manifest.launcher = LauncherRelease{demo_launcher_version(), "", ""};
  }
  return d;
}

}  // namespace orv
