// Game statics: what a game keeps for the whole program rather than in an object (singletons,
// callback lists, tables, counters), started over with every new game. Each is declared as a
// GameStatic<T> with its initial value and joins one list as the program starts;
// resetGameStatics() gives every one of them its initial value again, so nobody keeps a list of
// them by hand. Starting a game resets them (app::startGame); a level change keeps them.
//
// A GameStatic reads like the value it holds: a class value is its base (`check.Add(zone)`,
// `areas.push_back(a)`), a number or pointer converts to it (`if (main)`, `main->Run()`,
// `++count`, `count = 3`).
#pragma once

#include <concepts>
#include <type_traits>
#include <utility>

namespace engine {

void resetGameStatics();

class GameStaticBase {
 public:
  GameStaticBase(const GameStaticBase&) = delete;
  GameStaticBase& operator=(const GameStaticBase&) = delete;

 protected:
  GameStaticBase() noexcept : next_(head_) { head_ = this; }
  ~GameStaticBase() = default;
  virtual void reset() = 0;

 private:
  friend void resetGameStatics();
  GameStaticBase* next_;
  // Zero before any constructor runs, whatever order the statics are built in.
  static inline constinit GameStaticBase* head_ = nullptr;
};

// Every game static back to its initial value, in no particular order.
inline void resetGameStatics() {
  for (GameStaticBase* s = GameStaticBase::head_; s != nullptr; s = s->next_) s->reset();
}

template <class T>
class GameStatic;

// A class value: the static is the value, with its initial copy beside it.
template <class T>
  requires std::is_class_v<T>
class GameStatic<T> final : public T, GameStaticBase {
 public:
  GameStatic() : T(), initial_() {}
  template <class U>
    requires std::constructible_from<T, const U&>
  explicit GameStatic(const U& init) : T(init), initial_(init) {}
  // Assigning one static to another copies the value; each keeps its own initial value.
  GameStatic& operator=(const GameStatic& o) {
    T::operator=(o);
    return *this;
  }

  using T::operator=;
  GameStatic& operator=(const T& v) {
    T::operator=(v);
    return *this;
  }
  GameStatic& operator=(T&& v) {
    T::operator=(std::move(v));
    return *this;
  }

 private:
  void reset() override { T::operator=(initial_); }
  const T initial_;
};

// A number, flag or pointer.
template <class T>
  requires(!std::is_class_v<T>)
class GameStatic<T> final : GameStaticBase {
 public:
  GameStatic() : value_(), initial_() {}
  explicit GameStatic(T init) : value_(init), initial_(init) {}
  GameStatic& operator=(const GameStatic& o) {
    value_ = o.value_;
    return *this;
  }

  operator T&() { return value_; }
  operator const T&() const { return value_; }
  T& get() { return value_; }
  const T& get() const { return value_; }
  T operator->() const
    requires std::is_pointer_v<T>
  {
    return value_;
  }
  GameStatic& operator=(T v) {
    value_ = v;
    return *this;
  }
  template <class U>
  GameStatic& operator+=(const U& v) {
    value_ += v;
    return *this;
  }
  template <class U>
  GameStatic& operator-=(const U& v) {
    value_ -= v;
    return *this;
  }
  GameStatic& operator++() {
    ++value_;
    return *this;
  }
  GameStatic& operator--() {
    --value_;
    return *this;
  }
  T operator++(int) { return value_++; }
  T operator--(int) { return value_--; }

 private:
  void reset() override { value_ = initial_; }
  T value_;
  const T initial_;
};

}  // namespace engine
