// The catalogue of the engine's function tables and their slots. The engine
// fills its tables from it and the library calls through wrappers made from
// it, so a slot's signature is checked on both sides.
//
// A slot is named by its table and the byte offset of its entry in the
// 32-bit layout; its index is offset / 4. The names are our own.
//
// Tables are built once and never change. On each thread that started the
// engine (KestrelInit, KestrelInitThreadLocalData) the library fetches them
// by name and version (Core GetTable, from KestrelGetCoreHFT) into that
// thread's record, kept in its thread block, and calls only through it
// (model/binding/EngineCalls.h). Extension tables are looked up by name
// when used; slot 0x4 says whether one is ready.
//
// Handles (PDDoc, PDPage, PDEObject, ASText, ...) are opaque: numbers, not
// addresses, never reused, so a dead one is recognised and refused
// (ObjGetType answers kCosNull for a dead CosObj; other slots raise).
//
// Ownership. What a slot hands out is lent unless its area says it is new
// or carries a reference for the caller; a caller that keeps a lent object
// acquires it. Each reference or new result is given back once, by its own
// family: documents AcquireDocument / ReleaseDocument (or CloseDocument),
// pages AcquirePage / ReleasePage, a page's content AcquirePageContent /
// ReleasePageContent, content objects (elements, color spaces, content
// fonts, clips, ...) AcquireObject / ReleaseObject, blocks OrbiSupport
// Free, text objects DestroyText, path names ReleasePathName, files
// FileClose, read streams ReadStreamClose, the rest by their area's Destroy
// or Release slot. The last reference frees the object. CosObj handles are
// not counted: they live until ObjDestroy or until their document ends.
//
// Errors. A failing slot records its code (GetErrorCode, GetErrorDetail)
// and calls the handler of the calling thread's innermost exception frame
// (PushExceptionFrame), which must throw and never return; outside any frame
// it throws std::runtime_error with the code and message. Memory running out
// in a slot is raised as kErrNoMemory. Only the entry points, and the slots
// whose comment says so, answer an error code instead.
//
// Threads. Frames, the last error and the thread block are per thread.
// Documents may be shared between threads: each has one lock (its CosDoc's
// too), held for every operation on it; two documents are locked in the
// order they were made, and a lock taken against that order fails with
// kErrDocumentBusy after five seconds.
#pragma once

#include "engine/include/KestrelTypes.h"

// KESTREL_TABLE(id, name, version): the tables of the per-thread record, in
// record order, with the version the engine provides.
#define KESTREL_TABLES(X)                   \
  X(Core, "Core", 0x50000)                  \
  X(OrbiSupport, "OrbiSupport", 0x80000)    \
  X(KestrelLibrary, "KestrelLibrary", 0x60000) \
  X(Cos, "Cos", 0x60000)                    \
  X(PDModel, "PDModel", 0x60000)            \
  X(PDFEditRead, "PDFEditRead", 0x60000)    \
  X(PDFEditWrite, "PDFEditWrite", 0x60000)  \
  X(PDSysFont, "PDSysFont", 0x40000)        \
  X(PagePDEContent, "PagePDEContent", 0x60000) \
  X(PDSWrite, "PDSWrite", 0x60000)          \
  X(PDSRead, "PDSRead", 0x60000)            \
  X(ASExtra, "ASExtra", 0x60000)            \
  X(PDMetadata, "PDMetadata", 0x60000)      \
  X(OrbiColorHFT, "OrbiColorHFT", 0x60000)  \
  X(QMExtras, "QMExtras", 0x90001)

// KESTREL_EXTENSION(id, name): extension tables, looked up at version 1 when
// used. Slot 0x4 of each answers whether the extension is ready.
#define KESTREL_EXTENSIONS(X)             \
  X(DIZavuderir, "VNTR:DIZavuderir")      \
  X(XPS2PDF, "VNTR:XPS2PDF")              \
  X(PDFProcessor, "VNTR:PDFProcessor")

// KESTREL_SLOT(table, offset, name, result, (parameters)), one list per
// area of the engine, in catalogue/.
#include "engine/include/catalogue/Annotations.h"
#include "engine/include/catalogue/Attachments.h"
#include "engine/include/catalogue/Base.h"
#include "engine/include/catalogue/Color.h"
#include "engine/include/catalogue/Content.h"
#include "engine/include/catalogue/Convert.h"
#include "engine/include/catalogue/Cos.h"
#include "engine/include/catalogue/DocumentEdits.h"
#include "engine/include/catalogue/DocumentProperties.h"
#include "engine/include/catalogue/Documents.h"
#include "engine/include/catalogue/Files.h"
#include "engine/include/catalogue/Fonts.h"
#include "engine/include/catalogue/Functions.h"
#include "engine/include/catalogue/Geometry.h"
#include "engine/include/catalogue/Images.h"
#include "engine/include/catalogue/Labels.h"
#include "engine/include/catalogue/Links.h"
#include "engine/include/catalogue/Metadata.h"
#include "engine/include/catalogue/Navigation.h"
#include "engine/include/catalogue/Optimizer.h"
#include "engine/include/catalogue/OptionalContent.h"
#include "engine/include/catalogue/Pages.h"
#include "engine/include/catalogue/Print.h"
#include "engine/include/catalogue/Redactions.h"
#include "engine/include/catalogue/Render.h"
#include "engine/include/catalogue/Reports.h"
#include "engine/include/catalogue/Security.h"
#include "engine/include/catalogue/Separations.h"
#include "engine/include/catalogue/Shadings.h"
#include "engine/include/catalogue/Streams.h"
#include "engine/include/catalogue/SysFonts.h"
#include "engine/include/catalogue/Text.h"
#include "engine/include/catalogue/Trees.h"
#include "engine/include/catalogue/Words.h"

#define KESTREL_SLOTS(S)               \
  KESTREL_SLOTS_BASE(S)                \
  KESTREL_SLOTS_COS(S)                 \
  KESTREL_SLOTS_DOCUMENTS(S)           \
  KESTREL_SLOTS_GEOMETRY(S)            \
  KESTREL_SLOTS_METADATA(S)            \
  KESTREL_SLOTS_TEXT(S)                \
  KESTREL_SLOTS_FILES(S)               \
  KESTREL_SLOTS_STREAMS(S)             \
  KESTREL_SLOTS_DOCUMENT_PROPERTIES(S) \
  KESTREL_SLOTS_PAGES(S)               \
  KESTREL_SLOTS_SECURITY(S)            \
  KESTREL_SLOTS_TREES(S)               \
  KESTREL_SLOTS_REPORTS(S)              \
  KESTREL_SLOTS_COLOR(S)                \
  KESTREL_SLOTS_OPTIONAL_CONTENT(S)      \
  KESTREL_SLOTS_NAVIGATION(S)            \
  KESTREL_SLOTS_LABELS(S)                \
  KESTREL_SLOTS_ATTACHMENTS(S)           \
  KESTREL_SLOTS_CONTENT(S)              \
  KESTREL_SLOTS_FONTS(S)                \
  KESTREL_SLOTS_SYSFONTS(S)             \
  KESTREL_SLOTS_FUNCTIONS(S)            \
  KESTREL_SLOTS_SHADINGS(S)             \
  KESTREL_SLOTS_ANNOTATIONS(S)          \
  KESTREL_SLOTS_REDACTIONS(S)           \
  KESTREL_SLOTS_IMAGES(S)               \
  KESTREL_SLOTS_WORDS(S)                \
  KESTREL_SLOTS_LINKS(S)                \
  KESTREL_SLOTS_DOCUMENT_EDITS(S)       \
  KESTREL_SLOTS_RENDER(S)               \
  KESTREL_SLOTS_OPTIMIZER(S)            \
  KESTREL_SLOTS_SEPARATIONS(S)          \
  KESTREL_SLOTS_CONVERT(S)              \
  KESTREL_SLOTS_PRINT(S)

namespace kestrel {

enum class TableId : unsigned {
#define KESTREL_TABLE_ID(id, name, version) id,
  KESTREL_TABLES(KESTREL_TABLE_ID)
#undef KESTREL_TABLE_ID
};

inline constexpr unsigned kTableCount = 0
#define KESTREL_TABLE_COUNT(id, name, version) +1
    KESTREL_TABLES(KESTREL_TABLE_COUNT)
#undef KESTREL_TABLE_COUNT
    ;

enum class ExtensionId : unsigned {
#define KESTREL_EXTENSION_ID(id, name) id,
  KESTREL_EXTENSIONS(KESTREL_EXTENSION_ID)
#undef KESTREL_EXTENSION_ID
};

inline constexpr unsigned kExtensionCount = 0
#define KESTREL_EXTENSION_COUNT(id, name) +1
    KESTREL_EXTENSIONS(KESTREL_EXTENSION_COUNT)
#undef KESTREL_EXTENSION_COUNT
    ;

// A version that a table cannot tell (GetTableVersion).
inline constexpr ASUns32 kUnknownVersion = 0xFFFFFFFFu;

// The function type of each slot, as kestrel::slot_types::<table>::<name>.
namespace slot_types {
#define KESTREL_SLOT_TYPE(table, offset, name, result, params) \
  namespace table {                                            \
  using name = result params;                                  \
  inline constexpr unsigned name##_offset = offset;            \
  }
KESTREL_SLOTS(KESTREL_SLOT_TYPE)
#undef KESTREL_SLOT_TYPE
}  // namespace slot_types

// The same for the slots of the extensions, as
// kestrel::extension_types::<extension>::<name>.
namespace extension_types {
#define KESTREL_EXTENSION_SLOT_TYPE(extension, offset, name, result, params) \
  namespace extension {                                                    \
  using name = result params;                                              \
  inline constexpr unsigned name##_offset = offset;                        \
  }
KESTREL_EXTENSION_SLOTS(KESTREL_EXTENSION_SLOT_TYPE)
#undef KESTREL_EXTENSION_SLOT_TYPE
}  // namespace extension_types

}  // namespace kestrel
