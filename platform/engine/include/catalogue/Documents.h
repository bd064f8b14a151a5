// Slots that open documents and answer permission requests.
//
// An open reads the cross-reference table and the trailer only; objects are
// read when first asked for. With repair set, a damaged file is rebuilt as
// far as it can be (the document's flag word then has kDocWasRepaired);
// without it, damage is an error. Errors: kErrFileNotFound, kErrFileOpen,
// kErrNotPDF, kErrDamaged, kErrUnsupportedSecurity; an encrypted document
// that its empty user password does not open gives kErrNeedPassword when
// the open has no authorisation callback. With a callback the open returns
// the document (locked or not) after calling it once; see PDAuthProc.
#pragma once

#include "KestrelDocumentTypes.h"

#define KESTREL_SLOTS_DOCUMENTS(S)                                                                          \
  /* The handle of a callback: the function itself */                                                      \
  S(Core, 0xa00, MakeCallback, kestrel::ASCallback, (void* reserved, void* proc))                           \
  /* The default file system: null */                                                                      \
  S(OrbiSupport, 0xa00, DefaultFileSys, kestrel::ASFileSys, ())                                             \
  /* auth: null for none (an open without a password) */                                                   \
  S(PDModel, 0xa00, OpenDocument, kestrel::PDDoc,                                                          \
    (kestrel::ASPathName path, kestrel::ASFileSys fs, kestrel::PDAuthProc auth, kestrel::ASBool repair))    \
  S(PDModel, 0xa04, OpenDocumentWithAuth, kestrel::PDDoc,                                                  \
    (kestrel::ASPathName path, kestrel::ASFileSys fs, kestrel::ASCallback auth, void* data,                 \
     kestrel::ASBool repair))                                                                              \
  /* A permission request (see KestrelDocumentTypes.h); data is a           \
     NUL-terminated password in the ANSI code page, or null */              \
  S(PDModel, 0x5a4, PermRequest, kestrel::ASInt32,                                                          \
    (kestrel::PDDoc doc, kestrel::ASInt32 target, kestrel::ASInt32 operation, void* data))                 \
  /* The document's flag word (DocumentFlag bits) */                                                       \
  S(PDModel, 0xa08, GetDocumentFlags, kestrel::ASUns32, (kestrel::PDDoc doc))
