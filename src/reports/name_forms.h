#pragma once
// Finding a person's or a PC's name in the forms a log holds it in besides its own bytes: any
// letter case and composition (Unicode's compatibility caseless match: SEÁN, an accent typed
// as a combining mark, full-width letters, a no-break space), JSON \u escapes, URL %XX
// escapes, and a name of several words with '.', '_', '-', '+' or more than one space between
// the words (first.last@mail, Zorbrak+Quillon). A name is bounded as the scrubber bounds it:
// no ASCII letter or digit right before it or right after it, except a digit after a name
// that allows one.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

struct NameForm {
  std::u32string key;  // name_key of the name
  bool digits_may_follow = false;
};

struct NameMatch {
  std::size_t begin = 0, end = 0;  // the bytes of the text that hold the name
  std::size_t name = 0;            // its index in the finder's names
  bool operator==(const NameMatch&) const = default;
};

// The matching key of a name (match_key) with each run of white space made one space and
// none at the ends.
std::u32string name_key(std::string_view name);

class NameFinder {
 public:
  explicit NameFinder(std::vector<NameForm> names);

  // Whether the byte at text[i] ends every name around it: a byte no name holds, that no
  // form of a name holds either (a line break, a quote, a slash, a colon, a backslash that
  // starts no \u escape, ...). The matches of a text are those of its pieces between such bytes.
  bool ends_names(std::string_view text, std::size_t i) const;

  // Appends the matches in text[from, to), a piece without a byte that ends_names, left to
  // right without overlaps; where several names match at one place the first one listed wins.
  void find(std::string_view text, std::size_t from, std::size_t to, std::vector<NameMatch>& out) const;

 private:
  struct Unit {  // a code point of the text as decoded, with the bytes it came from
    char32_t cp;
    std::size_t begin, end;
  };
  struct Key {  // a code point of the key, with the unit it belongs to
    char32_t cp;
    std::size_t unit;
  };
  void decode(std::string_view text, std::size_t from, std::size_t to) const;
  std::size_t match_at(std::size_t k, const NameForm& name) const;

  std::vector<NameForm> names_;
  bool ends_[256] = {};
  mutable std::vector<Unit> units_;
  mutable std::vector<Key> keys_;
};

}  // namespace orv
