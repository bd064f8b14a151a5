// Handing native objects to .NET: the factory callback of the object's
// class builds the proxy; the ownership flag says whether the proxy frees
// the object (1) or the object belongs to another native object (0).
#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>

#include "model/interop/Callbacks.h"
#include "model/interop/FactoryClasses.h"

namespace kestrel::interop {

using FactoryCallback = void (*)(void* object, std::int32_t owned);

inline constexpr std::int32_t kOwned = 1;
inline constexpr std::int32_t kNotOwned = 0;

// The registered callback of a class, or null.
FactoryCallback GetFactoryCallback(FactoryClass cls);

// Calls the class's factory callback; false when .NET registered none
// (the debugger output says so).
bool CallFactory(FactoryClass cls, void* object, std::int32_t owned);

// Hands a new object over with ownership; null hands nothing. When no
// callback takes it, it is freed here rather than lost.
template <class T>
void HandOverNew(FactoryClass cls, T* object) {
  if (object == nullptr) return;
  if (!CallFactory(cls, object, kOwned)) delete object;
}

template <class T>
void HandOverNew(FactoryClass cls, std::unique_ptr<T> object) {
  HandOverNew(cls, object.release());
}

// A result returned by value: a heap copy, owned by .NET.
template <class T>
void HandOverCopy(FactoryClass cls, const T& value) {
  HandOverNew(cls, new T(value));
}

// A part of another native object: .NET must not free it.
template <class T>
void HandOverPart(FactoryClass cls, T* object) {
  if (object != nullptr) CallFactory(cls, object, kNotOwned);
}

// Exact-type dispatch of a polymorphic family: the first member whose
// exact dynamic type equals the object's gets the object, converted to its
// class; an object of no listed type goes to the base class.
template <class Base>
struct FamilyMember {
  const std::type_info* type;
  FactoryClass cls;
  void* (*convert)(Base*);
};

template <class Base, class Derived>
constexpr FamilyMember<Base> Member(FactoryClass cls) {
  return {&typeid(Derived), cls, [](Base* object) -> void* { return dynamic_cast<Derived*>(object); }};
}

template <class Base, std::size_t N>
std::int32_t DispatchFamily(Base* object, std::int32_t owned, FactoryClass baseClass,
                            const FamilyMember<Base> (&members)[N]) {
  if (object == nullptr) return 0;
  const std::type_info& exact = typeid(*object);
  for (const auto& member : members) {
    if (*member.type == exact) {
      if (!CallFactory(member.cls, member.convert(object), owned) && owned) delete object;
      return 0;
    }
  }
  if (!CallFactory(baseClass, object, owned) && owned) delete object;
  return 0;
}

}  // namespace kestrel::interop

// The conversion of a derived object to its base class; the value does not
// change, as each base lies at the start of its derived class.
#define KESTREL_UPCAST(NetName, Derived, Base) \
  KESTREL_EXPORT Base* CSharp_##NetName##Upcast(Derived* object) { return object; }
