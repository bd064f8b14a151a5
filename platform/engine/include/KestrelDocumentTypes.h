// Types and codes of the engine's documents: the authorisation callback of
// an open, the permission request's targets, operations and answers, and
// the document flag word.
#pragma once

#include "KestrelTypes.h"

namespace kestrel {

// Called once by an open that was given it, with the new document and the
// caller's data, before the open returns. The engine returns the document
// whatever the answer: the caller decides what a refusal means. A document
// that no password has unlocked yet answers every request but a permission
// request with kErrNeedPassword.
using PDAuthProc = ASBool (*)(PDDoc doc, void* data);

// Engine callback handles (Core MakeCallback). A callback handle is the
// function itself; it holds nothing and needs no release.
using ASCallback = void*;

// Permission requests: PDModel PermRequest(document, target, operation,
// password or null). A password is tried as owner, then as user password;
// one that matches raises the document's access for later requests (a
// locked document is unlocked by it), one that does not changes nothing.
// Documents without encryption, and documents opened with their owner
// password, allow everything.
enum PermTarget : ASInt32 {
  kPermTargetDocument = 1,
  kPermTargetPage = 2,  // the same rights as the document
};

// Each operation and the permission bits of the encryption dictionary
// (bit 1 = least significant) that allow it to a user.
enum PermOperation : ASInt32 {
  kPermOpAll = 0,            // every operation below
  kPermOpOpen = 1,           // reading the document at all
  kPermOpPrint = 2,          // bit 3
  kPermOpPrintHigh = 3,      // bits 3 and 12
  kPermOpModify = 4,         // bit 4
  kPermOpCopy = 5,           // bit 5
  kPermOpAccessible = 6,     // bit 5 or bit 10
  kPermOpAnnotate = 7,       // bit 6
  kPermOpFillForm = 8,       // bit 6 or bit 9
  kPermOpSecure = 9,         // changing the security: owner only
  kPermOpAssemble = 10,      // bit 4 or bit 11
  kPermOpFullSave = 11,      // bit 4 or bit 6
  kPermOpPageContent = 21,   // editing a page's content: bit 4
};

// Answers of a permission request.
enum PermStatus : ASInt16 {
  kPermGranted = 0,
  kPermDenied = -1,             // not allowed, or the document is locked
  kPermUnknownTarget = 1,
  kPermUnknownOperation = 2,
  kPermAskPageTarget = 3,       // reserved: ask again for the page target
};

// Bits of a document's flag word.
enum DocumentFlag : ASUns32 {
  kDocWasRepaired = 0x10,  // the file was damaged and rebuilt while opening
};

}  // namespace kestrel
