#pragma once
// A value shared between threads: reference-counted, behind its own mutex. Callers set,
// copy or take the whole value; the lock is never held across other work.
#include <memory>
#include <mutex>
#include <utility>

namespace orv {

template <class T>
class Shared {
 public:
  Shared() : p_(std::make_shared<Inner>()) {}
  explicit Shared(T value) : p_(std::make_shared<Inner>()) { p_->value = std::move(value); }

  void set(T value) const {
    std::lock_guard<std::mutex> lock(p_->mu);
    p_->value = std::move(value);
  }
  // Moves the value out, leaving a default one.
  T take() const {
    std::lock_guard<std::mutex> lock(p_->mu);
    return std::exchange(p_->value, T{});
  }
  T get() const {
    std::lock_guard<std::mutex> lock(p_->mu);
    return p_->value;
  }
  // Runs f on the value under the lock (keep f small: set or copy fields only).
  template <class F>
  auto with(F&& f) const {
    std::lock_guard<std::mutex> lock(p_->mu);
    return f(p_->value);
  }
  // How many holders share the value (1: only this one is left).
  long holders() const { return p_.use_count(); }

 private:
  struct Inner {
    std::mutex mu;
    T value{};
  };
  std::shared_ptr<Inner> p_;
};

}  // namespace orv
