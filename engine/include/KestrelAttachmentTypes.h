// Values of file attachments and portfolio collections as both sides see
// them. An attachment is the two words of its filespec's CosObj,
// a collection those of the catalog's /Collection dictionary; a schema is a
// handle of its own, given back with CollectionReleaseSchema.
#pragma once

#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelTextTypes.h"

namespace kestrel {

struct EngineAttachment {
  ASUns32 a = 0;
  ASUns32 b = 0;
};
struct EngineCollection {
  ASUns32 a = 0;
  ASUns32 b = 0;
};
using EngineCollectionSchema = ASUns32;

// One field of a collection schema. key is the field's name as an atom
// (ASAtomNull in a lookup by index), subtype the atom of its /Subtype (0:
// none), name the display text (/N).
struct CollectionFieldRecord {
  ASUns32 size = sizeof(CollectionFieldRecord);
  ASAtom key = 0;
  ASInt32 index = 0;
  ASAtom subtype = 0;
  ASText name = nullptr;
  ASBool visible = 0;
  ASBool editable = 0;
};

// One sort key: the field's name as an atom and whether it sorts ascending.
struct CollectionSortRecord {
  ASAtom key = 0;
  ASBool ascending = 0;
  ASUns16 unused = 0;
};

// The view of a collection: view 0 details (/D), 1 tiles (/T), 2 hidden
// (/H); split 0 none, 1 horizontal, 2 vertical.
struct CollectionViewRecord {
  ASUns32 size = sizeof(CollectionViewRecord);
  ASUns16 view = 0;
  ASUns16 reserved1[5] = {};
  ASUns16 split = 0;
  ASUns16 reserved2[3] = {};
};

}  // namespace kestrel
