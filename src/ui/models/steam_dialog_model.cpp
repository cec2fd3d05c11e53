#include "ui/models/steam_dialog_model.h"

namespace orv::ui {

namespace {
SteamStateKind kind_of(const SteamPrompt& p) { return p.state ? p.state->kind : SteamStateKind::Unknown; }
}  // namespace

bool steam_ready(const SteamPrompt& p) { return kind_of(p) == SteamStateKind::Ready && !p.me3_unreachable; }

SteamDialogView steam_dialog_view(const SteamPrompt& p) {
  SteamDialogView v;
  const SteamStateKind k = kind_of(p);
  const bool ready = steam_ready(p);
  if (ready) {
    v.heading = "Steam is ready";
    v.text = "You're logged in to Steam. Press Play to start Nightreign.";
  } else if (k == SteamStateKind::Ready) {
    v.heading = "Mod Engine 3 couldn't reach Steam";
    v.text =
        "Steam looks open, but Mod Engine 3 couldn't connect to it. Restart Steam and log in, then press Try "
        "again.";
  } else if (k == SteamStateKind::Starting) {
    v.heading = "Steam is still starting";
    v.text = "Wait until Steam shows your library and you are logged in, then press Try again.";
  } else if (k == SteamStateKind::NotLoggedIn) {
    v.heading = "Log in to Steam";
    v.text = "Steam is open but nobody is logged in. Log in to Steam, then press Try again.";
  } else {
    v.heading = "Steam isn't running";
    v.text = "Start Steam and log in, then press Try again.";
  }
  v.explain = !ready;
  if (p.starting_steam && !ready)
    v.starting = "Starting Steam\u2026 Log in if it asks, then press Try again. This window updates by itself.";
  v.start_steam = !ready && k == SteamStateKind::NotRunning && !p.starting_steam;
  v.middle = ready ? "Play" : "Try again";
  return v;
}

}  // namespace orv::ui
