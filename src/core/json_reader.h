#pragma once
// A strict reader of JSON into plain records, driven by field tables.
//
// nlohmann's SAX parser checks the JSON syntax; the sinks below check the shape:
// every record may be an object (keys in any order, unknown keys passed over,
// duplicate or missing required keys refused) or an array holding the fields in table
// order. The first problem ends the reading with one text that ends in
// " at line {} column {}".
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace orv::json_read {

class Reader;

// One scalar value as the parser delivered it.
struct Scalar {
  enum Kind { Null, Bool, Signed, Unsigned, Float, String } kind = Null;
  bool boolean = false;
  std::int64_t sint = 0;
  std::uint64_t uint = 0;
  std::string text;  // the string, or a float's token as written
};

// Receives one JSON value.
class Sink {
 public:
  virtual ~Sink() = default;
  // `v` may be taken from (its text moved out).
  virtual bool scalar(Reader& r, Scalar& v) = 0;
  virtual bool start_object(Reader& r);
  virtual bool start_array(Reader& r);
  // What the sink takes, for "invalid type" texts ("a string", "u32", "struct Manifest").
  virtual std::string expected() const = 0;
};

// An open object or array.
class Frame {
 public:
  virtual ~Frame() = default;
  virtual bool key(Reader& r, const std::string& key);  // objects only
  virtual Sink* next(Reader& r) = 0;                    // the sink of the next value; null on error
  virtual bool finish(Reader& r) = 0;                   // at the closing bracket
};

class Reader {
 public:
  // Makes the sink of a fresh record to read into; called again, for a record made anew,
  // when the quick pass leaves a document to the full parser.
  using RootMaker = std::function<std::unique_ptr<Sink>()>;

  // Reads `bytes` into the record of `root`. The text is the first problem met, with its
  // place.
  static MaybeError read(std::string_view bytes, const RootMaker& root);
  // The same through the full parser alone, for tests that hold the quick pass to it.
  static MaybeError read_fully(std::string_view bytes, const RootMaker& root);

  // Sets the error (the first one wins) at the current place; always returns false.
  bool fail(std::string text);
  // Opens a nested object or array; refused past MAX_DEPTH levels.
  bool push(std::unique_ptr<Frame> frame);
  static constexpr std::size_t MAX_DEPTH = 128;

  // Texts in the reader's words.
  static std::string found(const Scalar& v);
  bool invalid_type(const std::string& found, const Sink& sink);

  // -- the SAX interface (public for nlohmann) --
  struct Sax;

 private:
  explicit Reader(std::string_view bytes, Sink& root) : bytes_(bytes), root_(root), consumed_(bytes.data()) {}
  Sink* current_sink();
  bool value(Scalar& v);
  std::string place(std::size_t consumed) const;

  // The whole document through nlohmann's parser, every refusal with its text and place.
  MaybeError full_read();
  // A pass of our own over a well-formed document (see json_reader.cpp); false when it
  // meets anything it leaves to the full parser, a refusal of a sink included.
  bool quick_read();
  bool quick_value(const char*& p, const char* end, std::string& scratch);
  bool quick_close();

  std::string_view bytes_;
  Sink& root_;
  bool root_taken_ = false;
  std::vector<std::unique_ptr<Frame>> frames_;
  const char* consumed_;       // one past the last byte the parser has read
  bool number_token_ = false;  // the last token was a number (read one byte ahead)
  std::optional<std::string> error_;
};

// ---------------------------------------------------------------- scalar sinks
std::unique_ptr<Sink> string_sink(std::string& out);
std::unique_ptr<Sink> opt_string_sink(std::optional<std::string>& out);
std::unique_ptr<Sink> bool_sink(bool& out);
std::unique_ptr<Sink> opt_bool_sink(std::optional<bool>& out);
std::unique_ptr<Sink> skip_sink();

// Whole non-negative numbers up to `max`; `name` is "u8", "u32" or "u64".
std::unique_ptr<Sink> uint_sink(std::uint64_t& out, std::uint64_t max, const char* name);

template <class T>
std::unique_ptr<Sink> uint_sink(T& out);

// ---------------------------------------------------------------- records
template <class R>
struct FieldRule {
  const char* key;
  bool required;
  std::function<std::unique_ptr<Sink>(R&)> sink;
};

template <class R>
struct RecordFields {
  const char* name;  // "Manifest": refusals say "struct Manifest"
  std::vector<FieldRule<R>> fields;
};

inline constexpr bool REQUIRED = true;
inline constexpr bool DEFAULTED = false;

template <class R>
std::unique_ptr<Sink> record_sink(R& out, const RecordFields<R>& record);
template <class R>
std::unique_ptr<Sink> opt_record_sink(std::optional<R>& out, const RecordFields<R>& record);
template <class T>
std::unique_ptr<Sink> list_sink(std::vector<T>& out, std::function<std::unique_ptr<Sink>(T&)> element);
// A JSON object read as a map by key; a key given twice is refused.
template <class V>
std::unique_ptr<Sink> map_sink(std::map<std::string, V>& out, std::function<std::unique_ptr<Sink>(V&)> value);

// ---------------------------------------------------------------- implementation
namespace detail {

class UintSinkT : public Sink {
 public:
  UintSinkT(std::function<void(std::uint64_t)> set, std::uint64_t max, const char* name)
      : set_(std::move(set)), max_(max), name_(name) {}
  bool scalar(Reader& r, Scalar& v) override;
  std::string expected() const override { return name_; }

 private:
  std::function<void(std::uint64_t)> set_;
  std::uint64_t max_;
  const char* name_;
};

template <class R>
class RecordFrame : public Frame {
 public:
  RecordFrame(R& out, const RecordFields<R>& record, bool array_form)
      : out_(out), record_(record), array_form_(array_form) {}

  bool key(Reader& r, const std::string& key) override {
    for (std::size_t i = 0; i < record_.fields.size(); ++i) {
      if (key != record_.fields[i].key) continue;
      if (seen(i)) return r.fail("duplicate field `" + key + "`");
      mark(i);
      current_ = record_.fields[i].sink(out_);
      return true;
    }
    current_ = skip_sink();
    return true;
  }

  Sink* next(Reader& r) override {
    if (!array_form_) return current_.get();
    if (pos_ >= record_.fields.size()) {
      r.fail("trailing characters");
      return nullptr;
    }
    mark(pos_);
    current_ = record_.fields[pos_++].sink(out_);
    return current_.get();
  }

  bool finish(Reader& r) override {
    for (std::size_t i = 0; i < record_.fields.size(); ++i) {
      if (seen(i) || !record_.fields[i].required) continue;
      if (array_form_)
        return r.fail("invalid length " + std::to_string(i) + ", expected struct " + record_.name + " with " +
                      std::to_string(record_.fields.size()) + " elements");
      return r.fail(std::string("missing field `") + record_.fields[i].key + "`");
    }
    return true;
  }

 private:
  R& out_;
  const RecordFields<R>& record_;
  bool array_form_;
  // Which fields have come, one bit each (a record has far fewer than 64).
  bool seen(std::size_t i) const { return (seen_ >> i) & 1u; }
  void mark(std::size_t i) { seen_ |= std::uint64_t{1} << i; }
  std::uint64_t seen_ = 0;
  std::size_t pos_ = 0;
  std::unique_ptr<Sink> current_;
};

template <class R>
class RecordSinkT : public Sink {
 public:
  RecordSinkT(std::function<R&()> target, const RecordFields<R>& record, bool nullable)
      : target_(std::move(target)), record_(record), nullable_(nullable) {}
  bool scalar(Reader& r, Scalar& v) override {
    if (nullable_ && v.kind == Scalar::Null) return true;
    return r.invalid_type(Reader::found(v), *this);
  }
  bool start_object(Reader& r) override { return r.push(std::make_unique<RecordFrame<R>>(target_(), record_, false)); }
  bool start_array(Reader& r) override { return r.push(std::make_unique<RecordFrame<R>>(target_(), record_, true)); }
  std::string expected() const override { return std::string("struct ") + record_.name; }

 private:
  std::function<R&()> target_;
  const RecordFields<R>& record_;
  bool nullable_;
};

template <class T>
class ListFrame : public Frame {
 public:
  ListFrame(std::vector<T>& out, const std::function<std::unique_ptr<Sink>(T&)>& element)
      : out_(out), element_(element) {}
  Sink* next(Reader&) override {
    // The previous element is complete before the next begins, so growing the vector
    // never moves an element that a sink still writes into.
    current_.reset();
    out_.emplace_back();
    current_ = element_(out_.back());
    return current_.get();
  }
  bool finish(Reader&) override { return true; }

 private:
  std::vector<T>& out_;
  std::function<std::unique_ptr<Sink>(T&)> element_;
  std::unique_ptr<Sink> current_;
};

template <class T>
class ListSinkT : public Sink {
 public:
  ListSinkT(std::vector<T>& out, std::function<std::unique_ptr<Sink>(T&)> element)
      : out_(out), element_(std::move(element)) {}
  bool scalar(Reader& r, Scalar& v) override { return r.invalid_type(Reader::found(v), *this); }
  bool start_array(Reader& r) override {
    out_.clear();
    return r.push(std::make_unique<ListFrame<T>>(out_, element_));
  }
  std::string expected() const override { return "a sequence"; }

 private:
  std::vector<T>& out_;
  std::function<std::unique_ptr<Sink>(T&)> element_;
};

template <class V>
class MapFrame : public Frame {
 public:
  MapFrame(std::map<std::string, V>& out, const std::function<std::unique_ptr<Sink>(V&)>& value)
      : out_(out), value_(value) {}
  bool key(Reader& r, const std::string& key) override {
    // Records we write keep their keys in order, so each goes in at the end without a
    // search from the root; a key given twice still finds its twin.
    const std::size_t before = out_.size();
    auto it = out_.try_emplace(out_.end(), key);
    if (out_.size() == before) return r.fail("duplicate key `" + key + "`");
    current_ = value_(it->second);
    return true;
  }
  Sink* next(Reader&) override { return current_.get(); }
  bool finish(Reader&) override { return true; }

 private:
  std::map<std::string, V>& out_;
  std::function<std::unique_ptr<Sink>(V&)> value_;
  std::unique_ptr<Sink> current_;
};

template <class V>
class MapSinkT : public Sink {
 public:
  MapSinkT(std::map<std::string, V>& out, std::function<std::unique_ptr<Sink>(V&)> value)
      : out_(out), value_(std::move(value)) {}
  bool scalar(Reader& r, Scalar& v) override { return r.invalid_type(Reader::found(v), *this); }
  bool start_object(Reader& r) override {
    out_.clear();
    return r.push(std::make_unique<MapFrame<V>>(out_, value_));
  }
  std::string expected() const override { return "a map"; }

 private:
  std::map<std::string, V>& out_;
  std::function<std::unique_ptr<Sink>(V&)> value_;
};

}  // namespace detail

template <class T>
std::unique_ptr<Sink> uint_sink(T& out) {
  static_assert(std::is_unsigned_v<T>);
  const char* name = sizeof(T) == 1 ? "u8" : sizeof(T) == 2 ? "u16" : sizeof(T) == 4 ? "u32" : "u64";
  return std::make_unique<detail::UintSinkT>([&out](std::uint64_t v) { out = static_cast<T>(v); },
                                             std::numeric_limits<T>::max(), name);
}

template <class R>
std::unique_ptr<Sink> record_sink(R& out, const RecordFields<R>& record) {
  return std::make_unique<detail::RecordSinkT<R>>([&out]() -> R& { return out; }, record, false);
}

template <class R>
std::unique_ptr<Sink> opt_record_sink(std::optional<R>& out, const RecordFields<R>& record) {
  return std::make_unique<detail::RecordSinkT<R>>([&out]() -> R& { return out.emplace(); }, record, true);
}

template <class T>
std::unique_ptr<Sink> list_sink(std::vector<T>& out, std::function<std::unique_ptr<Sink>(T&)> element) {
  return std::make_unique<detail::ListSinkT<T>>(out, std::move(element));
}

template <class V>
std::unique_ptr<Sink> map_sink(std::map<std::string, V>& out, std::function<std::unique_ptr<Sink>(V&)> value) {
  return std::make_unique<detail::MapSinkT<V>>(out, std::move(value));
}

}  // namespace orv::json_read
