#include "ui/models/status_model.h"

#include <cmath>

#include <fmt/format.h>

#include "core/display_text.h"
#include "core/version.h"
#include "ui/theme/model_colours.h"

namespace orv {

namespace {

const char* const LAUNCHER_VERSION = "0.5.10";
const char* const DOT = "  \u00b7  ";

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

ModState mod_state(const StripInputs& in) {
  if (in.checking) return {ModStateKind::Checking};
  if (in.busy) return {ModStateKind::Working};
  if (!in.manifest_version) return {ModStateKind::CantCheck};
  if (!in.core_installed) return {ModStateKind::NotInstalled};
  std::uint64_t files = in.pending ? in.pending->first : 0;
  std::uint64_t bytes = in.pending ? in.pending->second : 0;
  if (files > 0 || !in.installed_release || *in.installed_release != *in.manifest_version)
    return {ModStateKind::UpdateAvailable, in.installed_release, *in.manifest_version, bytes};
  return {ModStateKind::UpToDate, std::nullopt, *in.manifest_version, 0};
}

ServerRow server_row(const std::optional<ServerStatus>& server, const std::string& server_url) {
  std::string host = url_host(server_url);
  if (!server) return {"Checking\u2026", model_colour::TEXT_MUTED, host};
  if (server->is_online())
    return {fmt::format("Online{}{} ms", DOT, *server->latency_ms), model_colour::GOOD_GREEN, host};
  return {"Offline", model_colour::BAD_RED, fmt::format("{}\n{}", host, server->reason)};
}

std::vector<TextPiece> mod_row_pieces(const ModState& s, const std::optional<std::string>& installed_release) {
  TextPiece release{installed_release.value_or("unknown"), model_colour::TEXT};
  TextPiece dot{DOT, model_colour::TEXT_MUTED};
  switch (s.kind) {
    case ModStateKind::Checking: return {release, dot, {"checking\u2026", model_colour::CHECKING_BLUE}};
    case ModStateKind::Working: return {release, dot, {"working\u2026", model_colour::TEXT_MUTED}};
    case ModStateKind::CantCheck: return {release, dot, {"can't check", model_colour::ACCENT_AMBER}};
    case ModStateKind::NotInstalled: return {{"Not installed", model_colour::ACCENT_AMBER}};
    case ModStateKind::UpdateAvailable:
      return {{s.installed_release.value_or("?"), model_colour::TEXT},
              {"  \u2192  ", model_colour::TEXT_MUTED},
              {s.version, model_colour::ACCENT_AMBER}};
    case ModStateKind::UpToDate:
      return {{s.version, model_colour::TEXT}, dot, {"up to date", model_colour::GOOD_GREEN}};
  }
  return {};
}

std::vector<TextPiece> fit_pieces(std::vector<TextPiece> pieces, float max_width,
                                  const std::function<float(std::string_view)>& width_of) {
  float used = 0.f;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const float w = width_of(pieces[i].text);
    if (used + w <= max_width) {
      used += w;
      continue;
    }
    std::string& text = pieces[i].text;
    const float room = max_width - used;
    while (!text.empty() && width_of(text + "\u2026") > room) {
      while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
      if (!text.empty()) text.pop_back();  // the code point's first byte
    }
    text += "\u2026";
    pieces.resize(i + 1);
    break;
  }
  return pieces;
}

std::string includes_line(const std::vector<std::string>& names) {
  if (names.empty()) return "";
  std::string joined;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) joined += " and ";
    joined += names[i];
  }
  return fmt::format("Includes {}", joined);
}

std::string mod_tooltip(const ModState& s, const StripInputs& in) {
  std::string includes = in.manifest_version ? includes_line(in.component_names) : "";
  std::string text;
  if (s.kind == ModStateKind::NotInstalled) {
    text = fmt::format("Installs to {}\n{}", in.install_folder, includes);
  } else if (s.kind == ModStateKind::CantCheck && in.check_error) {
    text = fmt::format("Can't check for updates: {}", *in.check_error);
  } else if (s.kind == ModStateKind::UpdateAvailable) {
    text =
        fmt::format("Orvandel {} is out{}{} to download\n{}", s.version, DOT, format_size(s.pending_bytes), includes);
  } else {
    text = fmt::format("Orvandel {}{}launcher {}\n{}", in.installed_release.value_or("unknown"), DOT, LAUNCHER_VERSION,
                       includes);
  }
  return rtrim(std::move(text));
}

std::string last_checked_text(std::optional<double> seconds) {
  if (!seconds) return "not checked yet";
  double s = std::max(0.0, *seconds);
  if (s < 60) return "checked just now";
  if (s < 3600) return fmt::format("checked {} min ago", static_cast<std::uint64_t>(s / 60));
  return fmt::format("checked {} h ago", static_cast<std::uint64_t>(s / 3600));
}

StripButton strip_button(const ModState& s, const StripInputs& in) {
  StripButton b;
  std::string last = last_checked_text(in.seconds_since_check);
  b.shown = s.kind != ModStateKind::NotInstalled;
  b.tooltip = fmt::format("Ask the server for a new Orvandel release\nLast {}", last);
  switch (s.kind) {
    case ModStateKind::Checking:
      b.caption = "CHECKING\u2026";
      b.second_line = "looking for updates";
      break;
    case ModStateKind::Working:
      b.caption = "CHECK NOW";
      b.second_line = "please wait";
      break;
    case ModStateKind::CantCheck:
      b.caption = "TRY AGAIN";
      b.second_line = "server didn't answer";
      b.enabled = true;
      b.action = StripAction::CheckNow;
      b.look = StripLook::Outline;
      break;
    case ModStateKind::NotInstalled: break;
    case ModStateKind::UpdateAvailable:
      b.caption = "UPDATE NOW";
      b.second_line = format_size(s.pending_bytes);
      b.enabled = true;
      b.action = StripAction::Update;
      b.look = StripLook::Gradient;
      b.icon = StripIcon::Download;
      b.tooltip = fmt::format("Download Orvandel {} \u2192 {}{}{}\nSame as the big UPDATE button",
                              s.installed_release.value_or("?"), s.version, DOT, format_size(s.pending_bytes));
      break;
    case ModStateKind::UpToDate:
      b.caption = "CHECK NOW";
      b.second_line = last;
      b.enabled = true;
      b.action = StripAction::CheckNow;
      b.look = StripLook::Outline;
      break;
  }
  return b;
}

bool can_start_check(const StripInputs& in) { return !in.job_held && !in.demo; }

std::optional<std::string> launcher_update_caption(const std::optional<std::string>& launcher_release) {
  if (!launcher_release || !is_newer_version(*launcher_release, LAUNCHER_VERSION)) return std::nullopt;
  return fmt::format("Update launcher to {}", *launcher_release);
}

std::string copy_button_caption(std::optional<double> copied_at, double now) {
  return copied_at && now - *copied_at < 2.0 ? "Copied" : "Copy";
}

}  // namespace orv
