// Slots of name trees and number trees.
//
// A tree is a tree of dictionaries in its document: the root holds its
// entries in /Names (key, value, key, value, ...) or /Nums, or the
// references of its children in /Kids; every node below the root holds
// /Limits, the lowest and highest key beneath it. A node splits in two when
// it holds more than 32 entries or children, so the tree grows in height
// only at its root and every leaf stays at the same depth; a node emptied
// by removals is dropped, a small one is merged with a neighbour, and a
// root left with one child takes over that child's entries. The root is
// never replaced: the tree's handle stays good through every change.
//
// Name-tree keys are strings compared by their bytes (unsigned), so two
// strings that spell the same text in different encodings are different
// keys. Number-tree keys are 32-bit integers, negative ones included.
//
// Put of a key that is present replaces its value; Put of the null object
// removes the key; Remove of an absent key does nothing. A value must
// belong to the tree's document (kErrCosOtherDocument). Get answers whether
// the key is present; a present key whose value is null (for instance a
// reference to a destroyed object) answers 1 with the null object.
//
// A handle that does not name a live dictionary is not valid (IsValid 0);
// every other slot raises kErrBadParameter for the null tree and
// kErrCosInvalidObject or kErrCosWrongType for a dead or wrong handle. A
// tree whose structure cannot be followed (nodes that are not
// dictionaries, or nesting deeper than the engine allows) raises
// kErrBadTree.
//
// NameTreeEnum collects the entries in key order, then calls proc with each
// key (a string) and value, outside the engine's object lock; entries whose
// value is null are left out, and a zero answer stops the walk. It answers
// 0 when proc stopped it.
#pragma once

#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelTreeTypes.h"

#define KESTREL_SLOTS_TREES(S)                                                                              \
  /* A new, empty name tree: an indirect dictionary of the document */                                      \
  S(PDModel, 0x4f4, NewNameTree, kestrel::PDNameTree, (kestrel::PDDoc doc))                                  \
  /* The tree of a dictionary (not checked; the null tree for the null object) */                          \
  S(PDModel, 0x4f8, NameTreeFromCosObj, kestrel::PDNameTree, (kestrel::CosObj obj))                          \
  S(PDModel, 0x4fc, NameTreeGetCosObj, kestrel::CosObj, (kestrel::PDNameTree tree))                          \
  S(PDModel, 0x500, NameTreeIsValid, kestrel::ASBool, (kestrel::PDNameTree tree))                            \
  S(PDModel, 0x504, NameTreeEqual, kestrel::ASBool, (kestrel::PDNameTree x, kestrel::PDNameTree y))          \
  /* key: a string object of any document */                                                               \
  S(PDModel, 0x508, NameTreePut, void, (kestrel::PDNameTree tree, kestrel::CosObj key, kestrel::CosObj value)) \
  S(PDModel, 0x50c, NameTreeGet, kestrel::ASBool,                                                            \
    (kestrel::PDNameTree tree, const char* key, kestrel::ASInt32 length, kestrel::CosObj* value))           \
  S(PDModel, 0x510, NameTreeRemove, void, (kestrel::PDNameTree tree, const char* key, kestrel::ASInt32 length)) \
  S(PDModel, 0x514, NameTreeEnum, kestrel::ASBool,                                                           \
    (kestrel::PDNameTree tree, kestrel::CosObjEnumProc proc, void* data))                                   \
  S(PDModel, 0x578, NewNumTree, kestrel::PDNumTree, (kestrel::PDDoc doc))                                    \
  S(PDModel, 0x57c, NumTreeFromCosObj, kestrel::PDNumTree, (kestrel::CosObj obj))                            \
  S(PDModel, 0x580, NumTreeGetCosObj, kestrel::CosObj, (kestrel::PDNumTree tree))                            \
  S(PDModel, 0x584, NumTreeIsValid, kestrel::ASBool, (kestrel::PDNumTree tree))                              \
  S(PDModel, 0x588, NumTreeEqual, kestrel::ASBool, (kestrel::PDNumTree x, kestrel::PDNumTree y))             \
  S(PDModel, 0x58c, NumTreePut, void, (kestrel::PDNumTree tree, kestrel::ASInt32 key, kestrel::CosObj value)) \
  S(PDModel, 0x590, NumTreeGet, kestrel::ASBool,                                                             \
    (kestrel::PDNumTree tree, kestrel::ASInt32 key, kestrel::CosObj* value))                                 \
  S(PDModel, 0x594, NumTreeRemove, void, (kestrel::PDNumTree tree, kestrel::ASInt32 key))
