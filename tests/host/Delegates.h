// .NET delegates as the library sees them: plain function pointers with no
// object pointer. The host hands out one of a small pool of static
// trampolines per signature, each calling the function a test gave it.
#pragma once

#include <array>
#include <functional>
#include <stdexcept>
#include <utility>

namespace host {

template <class Signature>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
 public:
  using Pointer = R (*)(A...);

  explicit Delegate(std::function<R(A...)> fn) {
    for (slot_ = 0; slot_ < kSlots; ++slot_) {
      if (!Slots()[slot_]) break;
    }
    if (slot_ == kSlots) throw std::logic_error("no free delegate trampoline");
    Slots()[slot_] = std::move(fn);
  }
  ~Delegate() { Slots()[slot_] = nullptr; }
  Delegate(const Delegate&) = delete;
  Delegate& operator=(const Delegate&) = delete;

  Pointer get() const { return Pointers()[slot_]; }
  operator Pointer() const { return get(); }

 private:
  static constexpr int kSlots = 16;

  static std::array<std::function<R(A...)>, kSlots>& Slots() {
    static std::array<std::function<R(A...)>, kSlots> slots;
    return slots;
  }
  template <int N>
  static R Call(A... args) {
    return Slots()[N](args...);
  }
  template <int... N>
  static std::array<Pointer, kSlots> Make(std::integer_sequence<int, N...>) {
    return {&Call<N>...};
  }
  static const std::array<Pointer, kSlots>& Pointers() {
    static const std::array<Pointer, kSlots> pointers = Make(std::make_integer_sequence<int, kSlots>());
    return pointers;
  }

  int slot_;
};

}  // namespace host
