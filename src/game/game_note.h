#pragma once
// A status line produced by the game and save code; the window picks its colour by kind.
#include <string>

namespace orv {

enum class NoteKind { Good, Caveat, Bad };  // green, amber, red

struct GameNote {
  NoteKind kind = NoteKind::Good;
  std::string text;
  bool operator==(const GameNote&) const = default;
};

}  // namespace orv
