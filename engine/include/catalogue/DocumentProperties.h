// Slots of a document's properties: its flag word, PDF version, page mode,
// security data, and the Cos document's compression and identifiers.
//
// Each raises kErrBadParameter for a dead handle, and kErrNeedPassword for
// a document that no password has opened yet.
//
// Version: the higher of the file header's and the catalog's /Version, as
// read when the document was opened (a new document is 1.3); a pointer
// may be null when that number is not wanted.
//
// Flags: SetDocumentFlags and ClearDocumentFlags change only the bits of
// kDocSettableFlags; a mask with any other bit raises kErrBadParameter and
// changes nothing.
//
// Page mode: one of the PageMode numbers; SetPageMode with any other value
// raises kErrBadParameter. Setting it changes the catalog (the document is
// then modified).
//
// Security data: the encryption the next save writes (see
// catalogue/Security.h); null for a document without encryption; otherwise
// a record that stays the engine's until the next call or the document's
// close.
//
// Compression, as the file was opened: DocHasObjectStreams is true when
// its cross-reference is a stream (a hybrid file's too), as in every file
// with object streams; DocHasFlateStreams is true when some stream of the
// file is Flate-compressed. The first is read from the trailer; the second
// looks at the file's streams once and keeps the answer.
//
// Identifiers: the two strings of the trailer's /ID. False when the
// trailer has no /ID, or one that is not an array of two strings. A
// pointer and its length may be null when that string is not wanted; the
// bytes stay the engine's until the next DocGetID of the document or its
// close.
#pragma once

#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelSecurityTypes.h"

#define KESTREL_SLOTS_DOCUMENT_PROPERTIES(S)                                                             \
  S(PDModel, 0xc00, SetDocumentFlags, void, (kestrel::PDDoc doc, kestrel::ASUns32 mask))                 \
  S(PDModel, 0xc04, ClearDocumentFlags, void, (kestrel::PDDoc doc, kestrel::ASUns32 mask))               \
  S(PDModel, 0xc08, GetVersion, void, (kestrel::PDDoc doc, kestrel::ASInt16 * major, kestrel::ASInt16 * minor)) \
  S(PDModel, 0xc0c, GetPageMode, kestrel::ASInt16, (kestrel::PDDoc doc))                                 \
  S(PDModel, 0xc10, SetPageMode, void, (kestrel::PDDoc doc, kestrel::ASInt32 mode))                      \
  S(PDModel, 0xc14, GetSecurityData, kestrel::SecurityData*, (kestrel::PDDoc doc))                       \
  S(Cos, 0xc00, DocHasObjectStreams, kestrel::ASBool, (kestrel::CosDoc doc))                             \
  S(Cos, 0xc04, DocHasFlateStreams, kestrel::ASBool, (kestrel::CosDoc doc))                              \
  S(Cos, 0xc08, DocGetID, kestrel::ASBool,                                                               \
    (kestrel::CosDoc doc, const char** first, const char** second, kestrel::ASInt32* firstLength,        \
     kestrel::ASInt32* secondLength))
