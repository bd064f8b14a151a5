// Slots of the PDF object layer ("Cos") and the two document slots that
// join a PDDoc and its CosDoc.
//
// Handles. A CosObj names one object of one CosDoc: word a is the CosDoc,
// word b the object's number in that document's handle table. {0, 0} is the
// null object (NewNull); every PDF null that is read (a null element, an
// absent key, a reference to an object that does not exist) comes back as
// it. Reading the same object twice gives the same handle, so a document
// holds one handle per object it was asked about, released when it closes.
// Handles are never reused: after ObjDestroy, or when the document closes,
// a handle is dead. ObjGetType answers kCosNull for a dead or unknown
// handle; every other slot raises kErrCosInvalidObject for it.
//
// Creation. The indirect flag makes the new object an indirect object of
// the document (with an object number); otherwise it is direct. A direct
// object still belongs to the document it was made in (ObjGetDoc). The
// capacity of NewArray and NewDict is a hint only.
//
// Values. A value stored in an array or dictionary must belong to the same
// document (kErrCosOtherDocument); use ObjCopy to bring it over. Direct
// values are stored as they are, not copied: changing one later shows
// wherever it is stored. A direct array or dictionary cannot be stored
// inside itself (kErrCosCycle). Storing the null object stores a PDF null;
// in a dictionary that is the same as removing the key. Keys given as text
// or atoms are name texts without the solidus; key objects must be names,
// from any document.
//
// Dictionaries. Every dictionary slot (length, get, has key, put, remove,
// by key object, text or atom) given a stream acts on the stream's own
// dictionary, as StreamDict gives it; other types raise kErrCosWrongType.
//
// Arrays. ArrayGet, ArrayRemoveAt: 0 <= index < length. ArrayInsert:
// 0 <= index <= length. ArrayPut: 0 <= index <= length; at the length it
// appends. Other indexes raise kErrCosRange. ArrayRemove removes the first
// element equal to the value (as ObjEqual), and does nothing when there is
// none.
//
// Numbers. Integers read back as 32 bits, saturated. Reals are single
// precision: NewReal stores the shortest text that reads back as the same
// float, and a value that is not finite raises kErrBadParameter (PDF has no
// way to write it). RealValue reads integers too.
//
// Strings and names. NewString keeps exactly the bytes given, NUL bytes
// included; StringBytes points at the engine's copy, valid until the object
// is destroyed or its document closes. The hex flag is kept with the string
// and copied with it; it changes neither bytes nor value. NameValue gives a
// new block (OrbiSupport Free) holding the name's text without the solidus.
//
// Equality (ObjEqual). The null object equals only itself. An indirect
// object equals only itself: same document, object number and generation.
// Direct objects are equal when they have the same type and value:
// numbers by value (an integer never equals a real), booleans, names and
// strings by their bytes (not the hex flag), arrays element by element,
// dictionaries by the same keys with equal values. Direct objects of
// different documents can be equal; the indirect objects they refer to are
// compared as above. Nesting deeper than the engine's limit raises
// kErrCosTooDeep.
//
// Order (ObjCompare; negative, 0 or positive). A total order that is 0
// exactly when ObjEqual holds: the null object first, then direct objects,
// then indirect ones. Direct objects by type code, then by value: numbers
// numerically, false before true, names and strings by their bytes
// (unsigned), arrays element by element and then the shorter first,
// dictionaries by entry count and then entry by entry in key order (key,
// then value). Indirect objects by document (the older first), object
// number and generation.
//
// Hash (ObjHash). Equal objects hash alike. An indirect object hashes its
// document, number and generation; a direct one its type and value, where
// arrays and dictionaries take in their length and only a bounded number of
// entries to a bounded depth, so the hash of a large object stays cheap.
// Stable within a process; not meant to be stored.
//
// Copy (ObjCopy). The flag asks for an indirect copy (a new object number
// in the target); without it the copy is direct. A stream is always copied
// as a new indirect stream with its raw data and filters. The object's
// direct contents are copied all the way down. What it refers to: within one
// document the copy refers to the same indirect objects; into another
// document every indirect object reachable from it is copied there once,
// keeping shared references and cycles, so the copy never refers to the
// source document. Copying the null object gives the null object.
//
// Destroying (ObjDestroy). An indirect object is removed from its document:
// its number then reads as null, so references to it read as null. A direct
// object has no life apart from where it is stored: destroying it ends its
// handle, and an array or dictionary that holds it keeps it. Either way the
// handles of the direct objects inside it end too. Destroying the null
// object does nothing.
//
// Documents. A new PDDoc holds one reference; AcquireDocument adds one;
// ReleaseDocument and CloseDocument each give one back, and the document,
// its CosDoc and all their handles end with the last. GetCosDoc and
// GetDocFromCosDoc hand out no reference. A CosDoc the engine keeps for
// itself, without a PDDoc, makes GetDocFromCosDoc raise kErrNoPDDoc (68).
// ObjGetDoc of the null object raises kErrNoDocument (23).
#pragma once

#include <atomic>

#include "engine/include/KestrelCosTypes.h"

#define KESTREL_SLOTS_COS(S)                                                                              \
  /* Objects of every type */                                                                             \
  S(Cos, 0x004, ObjEqual, kestrel::ASBool, (kestrel::CosObj x, kestrel::CosObj y))                        \
  S(Cos, 0x008, ObjGetType, kestrel::ASInt32, (kestrel::CosObj obj))                                      \
  S(Cos, 0x00c, ObjIsIndirect, kestrel::ASBool, (kestrel::CosObj obj))                                    \
  /* ObjGetType, with a stamp: the value HandleEpoch held before the handle \
     was looked at, when the answer holds until that value changes (a live \
     direct object), else 0. HandleEpoch points at a count that never \
     goes back and is never 0; it moves when a handle ends, a document \
     closes or a direct object is made indirect. Neither raises. */          \
  S(Cos, 0xe00, ObjGetTypeStamped, kestrel::ASInt32, (kestrel::CosObj obj, kestrel::ASUns64* stamp))       \
  S(Cos, 0xe04, HandleEpoch, const std::atomic<kestrel::ASUns64>*, ())                                    \
  S(Cos, 0x014, ObjGetDoc, kestrel::CosDoc, (kestrel::CosObj obj))                                        \
  S(Cos, 0x018, NewNull, kestrel::CosObj, ())                                                             \
  S(Cos, 0x03c, ObjDestroy, void, (kestrel::CosObj obj))                                                  \
  S(Cos, 0x0ac, ObjGetNumber, kestrel::ASInt32, (kestrel::CosObj obj))         /* 0 when direct */        \
  S(Cos, 0x0b0, ObjGetGeneration, kestrel::ASUns16, (kestrel::CosObj obj))     /* 0 when direct */        \
  S(Cos, 0x0c8, ObjHash, kestrel::ASInt32, (kestrel::CosObj obj))                                         \
  S(Cos, 0x0cc, ObjCopy, kestrel::CosObj, (kestrel::CosObj obj, kestrel::CosDoc target, kestrel::ASUns8 indirect)) \
  S(Cos, 0x0f0, ObjCompare, kestrel::ASInt32, (kestrel::CosObj x, kestrel::CosObj y))                     \
  /* Scalars */                                                                                           \
  S(Cos, 0x01c, NewInteger, kestrel::CosObj, (kestrel::CosDoc doc, kestrel::ASUns8 indirect, kestrel::ASInt32 value)) \
  S(Cos, 0x024, NewBoolean, kestrel::CosObj, (kestrel::CosDoc doc, kestrel::ASUns8 indirect, kestrel::ASUns8 value))  \
  S(Cos, 0x13c, NewReal, kestrel::CosObj, (kestrel::CosDoc doc, kestrel::ASUns8 indirect, kestrel::ASReal value))     \
  S(Cos, 0x17c, NewName, kestrel::CosObj, (kestrel::CosDoc doc, kestrel::ASUns8 indirect, const char* text))          \
  S(Cos, 0x214, NewNameFromAtom, kestrel::CosObj, (kestrel::CosDoc doc, kestrel::ASUns8 indirect, kestrel::ASAtom name)) \
  S(Cos, 0x040, IntegerValue, kestrel::ASInt32, (kestrel::CosObj obj))                                    \
  S(Cos, 0x048, BooleanValue, kestrel::ASBool, (kestrel::CosObj obj))                                     \
  S(Cos, 0x140, RealValue, kestrel::ASReal, (kestrel::CosObj obj))                                        \
  S(Cos, 0x180, NameValue, char*, (kestrel::CosObj obj, kestrel::ASInt32 * length))                       \
  S(Cos, 0x218, NameAtom, kestrel::ASAtom, (kestrel::CosObj obj))                                         \
  /* Strings */                                                                                           \
  S(Cos, 0x02c, NewString, kestrel::CosObj,                                                               \
    (kestrel::CosDoc doc, kestrel::ASUns8 indirect, const char* bytes, kestrel::ASInt32 count))           \
  S(Cos, 0x050, StringBytes, const char*, (kestrel::CosObj obj, kestrel::ASInt32 * length))               \
  /* A new NUL-terminated copy of the bytes (OrbiSupport Free) */                                           \
  S(Cos, 0x0e4, StringCopyBytes, char*, (kestrel::CosObj obj, kestrel::ASInt32 * length))                 \
  S(Cos, 0x0c0, StringSetHex, void, (kestrel::CosObj obj, kestrel::ASUns8 hex))                           \
  S(Cos, 0x0c4, StringIsHex, kestrel::ASBool, (kestrel::CosObj obj))                                      \
  /* Arrays */                                                                                            \
  S(Cos, 0x030, NewArray, kestrel::CosObj, (kestrel::CosDoc doc, kestrel::ASUns8 indirect, kestrel::ASInt32 capacity)) \
  S(Cos, 0x074, ArrayLength, kestrel::ASInt32, (kestrel::CosObj array))                                   \
  S(Cos, 0x064, ArrayGet, kestrel::CosObj, (kestrel::CosObj array, kestrel::ASInt32 index))               \
  S(Cos, 0x068, ArrayPut, void, (kestrel::CosObj array, kestrel::ASInt32 index, kestrel::CosObj value))   \
  S(Cos, 0x06c, ArrayInsert, void, (kestrel::CosObj array, kestrel::ASInt32 index, kestrel::CosObj value)) \
  S(Cos, 0x070, ArrayRemove, void, (kestrel::CosObj array, kestrel::CosObj value))                        \
  S(Cos, 0x0d0, ArrayRemoveAt, void, (kestrel::CosObj array, kestrel::ASInt32 index))                     \
  /* Dictionaries: by key object, by text, by atom */                                                     \
  S(Cos, 0x034, NewDict, kestrel::CosObj, (kestrel::CosDoc doc, kestrel::ASUns8 indirect, kestrel::ASInt32 capacity)) \
  S(Cos, 0x200, DictLength, kestrel::ASInt32, (kestrel::CosObj dict))                                     \
  S(Cos, 0x144, DictGet, kestrel::CosObj, (kestrel::CosObj dict, kestrel::CosObj key))                    \
  S(Cos, 0x148, DictHasKey, kestrel::ASBool, (kestrel::CosObj dict, kestrel::CosObj key))                 \
  S(Cos, 0x14c, DictPut, void, (kestrel::CosObj dict, kestrel::CosObj key, kestrel::CosObj value))        \
  S(Cos, 0x150, DictRemove, void, (kestrel::CosObj dict, kestrel::CosObj key))                            \
  S(Cos, 0x154, DictGetByText, kestrel::CosObj, (kestrel::CosObj dict, const char* key))                  \
  S(Cos, 0x158, DictHasKeyByText, kestrel::ASBool, (kestrel::CosObj dict, const char* key))               \
  S(Cos, 0x15c, DictPutByText, void, (kestrel::CosObj dict, const char* key, kestrel::CosObj value))      \
  S(Cos, 0x160, DictRemoveByText, void, (kestrel::CosObj dict, const char* key))                          \
  S(Cos, 0x204, DictGetByAtom, kestrel::CosObj, (kestrel::CosObj dict, kestrel::ASAtom key))              \
  S(Cos, 0x208, DictHasKeyByAtom, kestrel::ASBool, (kestrel::CosObj dict, kestrel::ASAtom key))           \
  S(Cos, 0x20c, DictPutByAtom, void, (kestrel::CosObj dict, kestrel::ASAtom key, kestrel::CosObj value))  \
  S(Cos, 0x210, DictRemoveByAtom, void, (kestrel::CosObj dict, kestrel::ASAtom key))                      \
  /* Enumeration: proc(key, value, data) for each entry of a dictionary in   \
     key order, proc(element, null, data) for each element of an array;      \
     other objects have no entries. The entries are taken before the first   \
     call, so proc may change the object. A zero answer stops the walk,      \
     which then answers 0; a finished walk answers 1. */                     \
  S(Cos, 0x010, ObjEnum, kestrel::ASBool, (kestrel::CosObj obj, kestrel::CosObjEnumProc proc, void* data)) \
  /* Documents */                                                                                         \
  S(Cos, 0x21c, DocGetRoot, kestrel::CosObj, (kestrel::CosDoc doc)) /* the catalog */                      \
  S(PDModel, 0x118, AcquireDocument, void, (kestrel::PDDoc doc))                                          \
  S(PDModel, 0x120, ReleaseDocument, void, (kestrel::PDDoc doc))                                          \
  S(PDModel, 0x138, GetCosDoc, kestrel::CosDoc, (kestrel::PDDoc doc))                                     \
  S(PDModel, 0x4d8, GetDocFromCosDoc, kestrel::PDDoc, (kestrel::CosDoc doc))
