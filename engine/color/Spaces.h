// The engine's content color spaces, shared by the color area's files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/EngineInternal.h"
#include "engine/color/ContentObjects.h"

namespace kestrel::engine {

class ColorSpace final : public content::ContentObject {
 public:
  ColorSpace(ASAtom family, ASInt32 components, CosObj object, bool fromName)
      : family(family), components(components), object(object), fromName(fromName) {}
  ~ColorSpace() override {
    // A made space's objects in the scratch document go with it, so making
    // spaces over and over does not grow that document.
    for (const CosObj& object : made) {
      try {
        slots::Cos::ObjDestroy(object);
      } catch (...) {
        // Destroyed already; nothing is left to free.
      }
    }
    if (base == nullptr) return;
    try {
      slots::PDFEditRead::ReleaseObject(base);
    } catch (...) {
      // The base is gone already; nothing is left to give back.
    }
  }
  const ASAtom family;
  const ASInt32 components;
  const CosObj object;  // the object read; unused for a space made from a name
  const bool fromName;
  // Indexed spaces: the highest index and the table, exactly (hival + 1)
  // times the base's components bytes; a made one holds a reference on its
  // base.
  ASInt32 hival = -1;
  std::string lookup;
  PDEColorSpace base = nullptr;
  // What the engine made for a space made from a record: its array, and
  // the profile stream of an ICC-based one.
  std::vector<CosObj> made;
};

inline std::shared_ptr<ColorSpace> SpaceOf(PDEColorSpace handle) { return content::FindAs<ColorSpace>(handle); }

}  // namespace kestrel::engine
