#include "ui/models/status_model.h"

#include <gtest/gtest.h>

#include "ui/theme/model_colours.h"

namespace orv {

using namespace model_colour;

namespace {

StripInputs known(std::optional<std::string> release, std::string version, std::uint64_t files = 0,
                  std::uint64_t bytes = 0) {
  StripInputs in;
  in.manifest_version = std::move(version);
  in.component_names = {"Orvandel", "Skin Overhaul"};
  in.installed_release = std::move(release);
  in.core_installed = true;
  in.pending = std::make_pair(files, bytes);
  in.install_folder = "C:\\Games\\Orvandel";
  in.server_url = "https://updates.orvandel.net";
  return in;
}

}  // namespace

TEST(StatusModel, ModStateFirstMatchWins) {
  struct Case {
    const char* name;
    StripInputs in;
    ModStateKind kind;
  };
  StripInputs checking = known("1.2.0", "1.3.0");
  checking.checking = checking.busy = true;
  StripInputs working = known("1.2.0", "1.3.0");
  working.busy = true;
  StripInputs cant = known("1.2.0", "1.3.0");
  cant.manifest_version.reset();
  StripInputs not_installed = known(std::nullopt, "1.3.0");
  not_installed.core_installed = false;
  StripInputs differs = known("1.2.0", "1.3.0");  // nothing pending, but the release differs
  StripInputs pending = known("1.3.0", "1.3.0", 2, 500);
  StripInputs no_release = known(std::nullopt, "1.3.0");
  StripInputs up_to_date = known("1.3.0", "1.3.0");
  StripInputs no_pending_record = known("1.3.0", "1.3.0");
  no_pending_record.pending.reset();
  const Case cases[] = {
      {"checking", checking, ModStateKind::Checking},
      {"working", working, ModStateKind::Working},
      {"can't check", cant, ModStateKind::CantCheck},
      {"not installed", not_installed, ModStateKind::NotInstalled},
      {"release differs", differs, ModStateKind::UpdateAvailable},
      {"files pending", pending, ModStateKind::UpdateAvailable},
      {"no release", no_release, ModStateKind::UpdateAvailable},
      {"up to date", up_to_date, ModStateKind::UpToDate},
      {"never checked pending", no_pending_record, ModStateKind::UpToDate},
  };
  for (const Case& c : cases) EXPECT_EQ(mod_state(c.in).kind, c.kind) << c.name;

  ModState s = mod_state(known("1.2.0", "1.3.0", 0, 0));
  EXPECT_EQ(s.installed_release, "1.2.0");
  EXPECT_EQ(s.version, "1.3.0");
  EXPECT_EQ(s.pending_bytes, 0u);
}

TEST(StatusModel, ServerRow) {
  const std::string url = "https://updates.orvandel.net/";
  ServerRow waiting = server_row(std::nullopt, url);
  EXPECT_EQ(waiting.text, "Checking\xE2\x80\xA6");
  EXPECT_EQ(waiting.colour, TEXT_MUTED);
  EXPECT_EQ(waiting.tooltip, "updates.orvandel.net");

  ServerRow online = server_row(ServerStatus::online(42), url);
  EXPECT_EQ(online.text, "Online  \xC2\xB7  42 ms");
  EXPECT_EQ(online.colour, GOOD_GREEN);

  ServerRow down = server_row(ServerStatus::down("tunnel up, server down (502)"), url);
  EXPECT_EQ(down.text, "Offline");
  EXPECT_EQ(down.colour, BAD_RED);
  EXPECT_EQ(down.tooltip, "updates.orvandel.net\ntunnel up, server down (502)");
}

TEST(StatusModel, ALongModRowIsCutWithAnEllipsis) {
  using V = std::vector<TextPiece>;
  auto bytes = [](std::string_view t) { return float(t.size()); };  // one unit per byte
  const V row{{"1.2.0", TEXT}, {" \xE2\x86\x92 ", TEXT_MUTED}, {"1.3.0-very-long", ACCENT_AMBER}};
  EXPECT_EQ(fit_pieces(row, 100.f, bytes), row);  // fits: unchanged
  EXPECT_EQ(fit_pieces(row, 5.f + 5.f + 8.f, bytes),
            (V{{"1.2.0", TEXT}, {" \xE2\x86\x92 ", TEXT_MUTED}, {"1.3.0\xE2\x80\xA6", ACCENT_AMBER}}));
  // A cut never splits a code point: the arrow goes whole.
  EXPECT_EQ(fit_pieces(row, 5.f + 4.f, bytes), (V{{"1.2.0", TEXT}, {" \xE2\x80\xA6", TEXT_MUTED}}));
  EXPECT_EQ(fit_pieces(row, 2.f, bytes), (V{{"\xE2\x80\xA6", TEXT}}));
}

TEST(StatusModel, ModRowPieces) {
  using V = std::vector<TextPiece>;
  const std::string dot = "  \xC2\xB7  ";
  EXPECT_EQ(mod_row_pieces({ModStateKind::Checking}, "0.0.50"),
            (V{{"0.0.50", TEXT}, {dot, TEXT_MUTED}, {"checking\xE2\x80\xA6", CHECKING_BLUE}}));
  EXPECT_EQ(mod_row_pieces({ModStateKind::Working}, std::nullopt),
            (V{{"unknown", TEXT}, {dot, TEXT_MUTED}, {"working\xE2\x80\xA6", TEXT_MUTED}}));
  EXPECT_EQ(mod_row_pieces({ModStateKind::CantCheck}, "1"),
            (V{{"1", TEXT}, {dot, TEXT_MUTED}, {"can't check", ACCENT_AMBER}}));
  EXPECT_EQ(mod_row_pieces({ModStateKind::NotInstalled}, "1"), (V{{"Not installed", ACCENT_AMBER}}));
  EXPECT_EQ(mod_row_pieces({ModStateKind::UpdateAvailable, "1.2.0", "1.3.0", 0}, "1.2.0"),
            (V{{"1.2.0", TEXT}, {"  \xE2\x86\x92  ", TEXT_MUTED}, {"1.3.0", ACCENT_AMBER}}));
  EXPECT_EQ(mod_row_pieces({ModStateKind::UpdateAvailable, std::nullopt, "1.3.0", 0}, std::nullopt)[0].text, "?");
  EXPECT_EQ(mod_row_pieces({ModStateKind::UpToDate, std::nullopt, "1.3.0", 0}, "1.3.0"),
            (V{{"1.3.0", TEXT}, {dot, TEXT_MUTED}, {"up to date", GOOD_GREEN}}));
}

TEST(StatusModel, ModTooltips) {
  StripInputs in = known(std::nullopt, "0.0.51", 4, 14'300'000);
  in.core_installed = false;
  EXPECT_EQ(mod_tooltip(mod_state(in), in), "Installs to C:\\Games\\Orvandel\nIncludes Orvandel and Skin Overhaul");

  StripInputs cant = known("0.0.50", "x");
  cant.manifest_version.reset();
  cant.check_error = "host not found";
  EXPECT_EQ(mod_tooltip(mod_state(cant), cant), "Can't check for updates: host not found");
  cant.check_error.reset();  // no error text: the ordinary tooltip, with no includes line
  EXPECT_EQ(mod_tooltip(mod_state(cant), cant), "Orvandel 0.0.50  \xC2\xB7  launcher 0.5.10");

  StripInputs upd = known("0.0.50", "0.0.51", 4, 14'300'000);
  EXPECT_EQ(mod_tooltip(mod_state(upd), upd),
            "Orvandel 0.0.51 is out  \xC2\xB7  14.3 MB to download\nIncludes Orvandel and Skin Overhaul");

  StripInputs ok = known("0.0.51", "0.0.51");
  ok.component_names = {"Orvandel"};
  EXPECT_EQ(mod_tooltip(mod_state(ok), ok), "Orvandel 0.0.51  \xC2\xB7  launcher 0.5.10\nIncludes Orvandel");
}

TEST(StatusModel, LastCheckedText) {
  struct Case {
    std::optional<double> seconds;
    const char* text;
  };
  const Case cases[] = {{std::nullopt, "not checked yet"}, {0, "checked just now"},      {59, "checked just now"},
                        {60, "checked 1 min ago"},         {3599, "checked 59 min ago"}, {3600, "checked 1 h ago"},
                        {7300, "checked 2 h ago"}};
  for (const Case& c : cases) EXPECT_EQ(last_checked_text(c.seconds), c.text);
}

TEST(StatusModel, StripButtonPerState) {
  struct Case {
    ModStateKind kind;
    bool shown;
    const char* caption;
    const char* second;
    bool enabled;
    StripAction action;
    StripLook look;
    StripIcon icon;
  };
  const Case cases[] = {
      {ModStateKind::Checking, true, "CHECKING\xE2\x80\xA6", "looking for updates", false, StripAction::None,
       StripLook::Disabled, StripIcon::Refresh},
      {ModStateKind::Working, true, "CHECK NOW", "please wait", false, StripAction::None, StripLook::Disabled,
       StripIcon::Refresh},
      {ModStateKind::CantCheck, true, "TRY AGAIN", "server didn't answer", true, StripAction::CheckNow,
       StripLook::Outline, StripIcon::Refresh},
      {ModStateKind::NotInstalled, false, "", "", false, StripAction::None, StripLook::Disabled, StripIcon::Refresh},
      {ModStateKind::UpdateAvailable, true, "UPDATE NOW", "14.3 MB", true, StripAction::Update, StripLook::Gradient,
       StripIcon::Download},
      {ModStateKind::UpToDate, true, "CHECK NOW", "checked 3 min ago", true, StripAction::CheckNow, StripLook::Outline,
       StripIcon::Refresh},
  };
  StripInputs in = known("0.0.50", "0.0.51");
  in.seconds_since_check = 180;
  for (const Case& c : cases) {
    StripButton b = strip_button(ModState{c.kind, "0.0.50", "0.0.51", 14'300'000}, in);
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(b.shown, c.shown);
    EXPECT_EQ(b.caption, c.caption);
    EXPECT_EQ(b.second_line, c.second);
    EXPECT_EQ(b.enabled, c.enabled);
    EXPECT_EQ(b.action, c.action);
    EXPECT_EQ(b.look, c.look);
    EXPECT_EQ(b.icon, c.icon);
  }
  EXPECT_EQ(strip_button({ModStateKind::UpdateAvailable, std::nullopt, "0.0.51", 14'300'000}, in).tooltip,
            "Download Orvandel ? \xE2\x86\x92 0.0.51  \xC2\xB7  14.3 MB\nSame as the big UPDATE button");
  EXPECT_EQ(strip_button({ModStateKind::UpToDate, std::nullopt, "0.0.51", 0}, in).tooltip,
            "Ask the server for a new Orvandel release\nLast checked 3 min ago");
}

TEST(StatusModel, CheckNowOnlyWithoutJobAndOutsideDemo) {
  StripInputs in;
  EXPECT_TRUE(can_start_check(in));
  in.demo = true;
  EXPECT_FALSE(can_start_check(in));
  in.demo = false;
  in.job_held = true;
  EXPECT_FALSE(can_start_check(in));
}

TEST(StatusModel, LauncherUpdateOnlyForNewerRelease) {
  EXPECT_EQ(launcher_update_caption(std::string("0.5.11")), "Update launcher to 0.5.11");
  EXPECT_EQ(launcher_update_caption(std::string("0.6")), "Update launcher to 0.6");
  EXPECT_FALSE(launcher_update_caption(std::string("0.5.9")));  // the demo's older release
  EXPECT_FALSE(launcher_update_caption(std::string("0.5.10")));
  EXPECT_FALSE(launcher_update_caption(std::nullopt));
}

TEST(StatusModel, CopyCaptionForTwoSeconds) {
  EXPECT_EQ(copy_button_caption(std::nullopt, 10), "Copy");
  EXPECT_EQ(copy_button_caption(9.0, 10.9), "Copied");
  EXPECT_EQ(copy_button_caption(9.0, 11.0), "Copy");
}

}  // namespace orv
