#pragma once
// Errors travel up as finished English text. Result<T> holds a value or that text;
// MaybeError is "nothing, or an error". Result<T, E> holds a value or an error record E for
// callers that word the error themselves.
#include <concepts>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace orv {

struct Err {
  std::string text;
};

inline Err err(std::string text) { return Err{std::move(text)}; }

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Err e) requires std::same_as<E, std::string> : v_(std::in_place_index<1>, std::move(e.text)) {}
  Result(E e) requires(!std::same_as<E, std::string>) : v_(std::in_place_index<1>, std::move(e)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

using MaybeError = std::optional<std::string>;

}  // namespace orv
