// Types and codes of the engine's documents: the authorisation callback of
// an open, the permission request's targets, operations and answers, and
// the document flag word.
#pragma once

#include "engine/include/KestrelTypes.h"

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
// password or null). A password is tried as owner, then as user password,
// and the answer is for that password: everything for the owner's, the
// user's permissions for the user's, nothing for one that matches neither.
// A matching password also raises the document's access for later requests
// (a locked document is unlocked by it); one that does not changes nothing.
// Without a password the answer is for the document's access. Documents
// without encryption, and documents opened with their owner password, allow
// everything.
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
  kPermOpPageContent = 21,   // reading a page's content: as kPermOpOpen
};

// Answers of a permission request.
enum PermStatus : ASInt16 {
  kPermGranted = 0,
  kPermDenied = -1,             // not allowed, or the document is locked
  kPermUnknownTarget = 1,
  kPermUnknownOperation = 2,
  kPermAskPageTarget = 3,       // reserved: ask again for the page target
};

// A progress monitor of a long operation: the client's procedures, each
// given the record's client data. size is offsetof(monitor).
struct ProgressMonitorRecord {
  ASUns32 size = 0;
  void (*begin)(void* data) = nullptr;
  void (*end)(void* data) = nullptr;
  void (*setDuration)(ASInt32 duration, void* data) = nullptr;
  void (*setCurrentValue)(ASInt32 value, void* data) = nullptr;
  ASInt32 (*getDuration)(void* data) = nullptr;
  ASInt32 (*getCurrentValue)(void* data) = nullptr;
  void (*setText)(void* text, void* data) = nullptr;  // an engine text object
  void* monitor = nullptr;  // the client's; the engine does not read it
};

// Asked between steps of a long operation; nonzero stops it.
using CancelProc = ASBool (*)(void* data);

// Save flags (PDSaveRecord::flags).
enum SaveFlag : ASUns16 {
  // Rewrite the whole file. Without it the save appends an update to the
  // bytes of the document's file, which stay as they were: exactly the
  // objects made, changed or destroyed (free entries) since those bytes,
  // a cross-reference section of the kind the file's last one is (table or
  // stream, offsets counted from the header) and a trailer whose /Prev names
  // the previous one; nothing when nothing changed. Where no update can be
  // written (a new or repaired document, an encrypted one, one whose
  // security changed, one whose last save rewrote it elsewhere, a version
  // lower than the document's) the save rewrites the whole file instead.
  kSaveFull = 0x0001,
  // Write a copy: the document stays with the file it has.
  kSaveCopy = 0x0002,
  // Full saves: linearized for reading over a network.
  kSaveLinearize = 0x0004,
  // Full saves: pack objects into object streams, or write none; without
  // either the file keeps the kind it had.
  kSaveObjectStreams = 0x0010,
  kSaveNoObjectStreams = 0x0020,
};

// What a save is told. The target is a path name of fs (null: the
// document's own file, where it has one); for a custom file system it is
// that file system's path name, and the file is written from its start and
// cut at the last byte written (cut first, when it holds more, so a file
// that cannot be cut fails before any write).
struct PDSaveRecord {
  ASUns32 size = sizeof(PDSaveRecord);
  ASUns16 flags = 0;  // SaveFlag bits; others have no meaning yet
  ASUns16 reserved0 = 0;
  void* target = nullptr;
  ASFileSys fs = nullptr;
  ProgressMonitorRecord* monitor = nullptr;
  void* monitorData = nullptr;
  CancelProc cancel = nullptr;
  void* cancelData = nullptr;
  ASUns32 reserved1[4] = {};
  // The PDF version to write: major.minor, or the document's own major
  // version with minor when major is 0 and minor is not; none when both
  // are 0. A full save writes it in the header; an update records a higher
  // one in the catalog's /Version, and a lower one makes it a full save.
  ASInt16 major = 0;
  ASInt16 minor = 0;
  // Nonzero: the second file identifier is computed from the content, so
  // saving the same document twice gives the same file. Not for a file
  // written encrypted: its key is made from its identifiers, so it gets
  // ordinary ones.
  ASUns16 deterministicID = 0;
  ASUns16 reserved2[7] = {};
  ASUns32 flags2 = 0;  // no meaning yet
  ASUns32 reserved3[2] = {};
};

// Bits of a document's flag word.
// Bits of a document's flag word (PDModel GetDocumentFlags). The engine
// sets kDocNeedsSave and kDocIsModified whenever an object of the document
// changes; the caller may set and clear only the bits of
// kDocSettableFlags (PDModel SetDocumentFlags, ClearDocumentFlags), which
// the engine keeps for it and does not act on itself.
enum DocumentFlag : ASUns32 {
  kDocNeedsSave = 0x1,         // changed since it was opened or last saved
  kDocRequiresFullSave = 0x2,  // the next save should rewrite the whole file
  kDocIsModified = 0x4,        // changed since it was opened or last saved
  kDocDeleteOnClose = 0x8,     // kept for the caller; the engine deletes nothing
  kDocWasRepaired = 0x10,      // the file was damaged and rebuilt while opening
  kDocMajorVersionNewer = 0x20,  // its major PDF version is above kEngineMajorVersion
  kDocMinorVersionNewer = 0x40,  // same major version, a higher minor one
  kDocVersionOlder = 0x80,       // its PDF version is below the engine's
  kDocSuppressErrors = 0x100,
  kDocIsEmbedded = 0x200,
  kDocIsLinearized = 0x400,  // the file was read as linearized
  kDocIsOptimized = 0x800,
  kDocIsPxDF = 0x1000,  // never set by this engine
};
inline constexpr ASUns32 kDocSettableFlags =
    kDocNeedsSave | kDocRequiresFullSave | kDocDeleteOnClose | kDocSuppressErrors | kDocIsEmbedded | kDocIsOptimized;

// The newest PDF version the engine knows; the version flags compare a
// document's version with it.
inline constexpr ASInt16 kEngineMajorVersion = 2;
inline constexpr ASInt16 kEngineMinorVersion = 0;

// Page modes (PDModel GetPageMode, SetPageMode): the catalog's /PageMode.
// kPageModeNotSet stands for a catalog without one (viewers then show no
// panel) or with a value the engine does not know; setting it removes the
// key.
enum PageMode : ASInt16 {
  kPageModeNotSet = 0,
  kPageModeUseNone = 1,         // /UseNone
  kPageModeUseOutlines = 2,     // /UseOutlines: the bookmarks panel
  kPageModeUseThumbs = 3,       // /UseThumbs: page thumbnails
  kPageModeFullScreen = 4,      // /FullScreen
  kPageModeUseOC = 5,           // /UseOC: the optional-content panel
  kPageModeUseAttachments = 6,  // /UseAttachments
};

}  // namespace kestrel
