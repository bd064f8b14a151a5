// Slots that open documents and answer permission requests.
//
// An open reads the cross-reference table and the trailer only; objects are
// read when first asked for. With repair set, a damaged file is rebuilt as
// far as it can be (the document's flag word then has kDocWasRepaired);
// without it, damage is an error. A header whose version is beyond any
// (numbers past 16 bits) is read as "1.7", and the document has
// kDocWasRepaired. Errors: kErrFileNotFound, kErrFileOpen,
// kErrNotPDF, kErrDamaged, kErrUnsupportedSecurity; an encrypted document
// that its empty user password does not open gives kErrNeedPassword when
// the open has no authorisation callback. With a callback the open returns
// the document (locked or not) after calling it once; see PDAuthProc.
#pragma once

#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelFileSys.h"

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
  /* A file of a file system, for reading (mode 0) or as the mode of      \
     FileOpen says; answers 0 or the error. Closed with FileClose */        \
  S(OrbiSupport, 0xa04, FileSysOpenFile, kestrel::ASErrorCode,                                             \
    (kestrel::ASFileSys fs, kestrel::ASPathName path, kestrel::ASInt32 mode, kestrel::ASFile* result))      \
  /* Opens from an open file, which stays the caller's to close after the   \
     document; its bytes are read whole before they are parsed */           \
  S(PDModel, 0xa10, OpenDocumentFromFile, kestrel::PDDoc,                                                  \
    (kestrel::ASFile file, kestrel::PDAuthProc auth, kestrel::ASBool repair))                               \
  S(PDModel, 0xa14, OpenDocumentFromFileWithAuth, kestrel::PDDoc,                                          \
    (kestrel::ASFile file, kestrel::ASCallback auth, void* data, kestrel::ASBool repair))                  \
  /* A permission request (see KestrelDocumentTypes.h); data is a           \
     NUL-terminated password in the ANSI code page, or null */              \
  S(PDModel, 0x5a4, PermRequest, kestrel::ASInt32,                                                          \
    (kestrel::PDDoc doc, kestrel::ASInt32 target, kestrel::ASInt32 operation, void* data))                 \
  /* Saves (see PDSaveRecord); the target is written whole or not at all:   \
     a disk file is written beside it and renamed over it when complete */  \
  S(PDModel, 0xa0c, SaveDocument, void, (kestrel::PDDoc doc, kestrel::PDSaveRecord* record))              \
  /* After a save that was not a copy: the document's state follows its     \
     new file (nothing further to do for this engine) */                    \
  S(PDFEditWrite, 0xa00, AfterSave, void, (kestrel::PDDoc doc))                                           \
  /* The document's flag word (DocumentFlag bits) */                                                       \
  S(PDModel, 0xa08, GetDocumentFlags, kestrel::ASUns32, (kestrel::PDDoc doc))
