// Slots of XMP metadata ("PDMetadata").
//
// The metadata of a dictionary is the stream under its "Metadata" key. Its
// data (with its filters undone) is read as UTF-8, or as UTF-16 when it
// begins with a byte-order mark of either order; a UTF-8 mark is skipped
// and a malformed sequence reads as U+FFFD. It is read with the cap of the
// document's packet: data that decodes to more than 16 MB, or cannot be
// decoded, raises kErrBadXMP; more filters than the engine allows,
// kErrTooManyFilters. Writing stores the text as UTF-8
// without a mark and without filters: into the stream already there (its
// other entries kept, shared or not), or into a new indirect stream of the
// dictionary's document typed /Metadata /XML.
#pragma once

#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelTextTypes.h"

#define KESTREL_SLOTS_METADATA(S)                                                                   \
  /* 0 when there is no metadata stream; else 1, and *text is a new text object */                \
  S(PDMetadata, 0x00c, ObjGetXMP, kestrel::ASBool, (kestrel::CosObj dict, kestrel::ASText * text)) \
  S(PDMetadata, 0x010, ObjSetXMP, void, (kestrel::CosObj dict, kestrel::ASText text))
