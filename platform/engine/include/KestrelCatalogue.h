// The catalogue of the engine's function tables and their slots. The engine
// fills its tables from it and the library calls through wrappers made from
// it, so a slot's signature is checked on both sides.
//
// A slot is named by its table and the byte offset of its entry in the
// 32-bit layout; its index is offset / 4. The names are our own.
#pragma once

#include "KestrelTypes.h"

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
#include "catalogue/Base.h"
#include "catalogue/Colour.h"
#include "catalogue/Content.h"
#include "catalogue/Cos.h"
#include "catalogue/DocumentProperties.h"
#include "catalogue/Documents.h"
#include "catalogue/Files.h"
#include "catalogue/Geometry.h"
#include "catalogue/Labels.h"
#include "catalogue/Metadata.h"
#include "catalogue/Navigation.h"
#include "catalogue/Pages.h"
#include "catalogue/Reports.h"
#include "catalogue/Security.h"
#include "catalogue/Streams.h"
#include "catalogue/Text.h"
#include "catalogue/Trees.h"
#include "catalogue/OptionalContent.h"
#include "catalogue/Attachments.h"
#include "catalogue/Fonts.h"
#include "catalogue/SysFonts.h"
#include "catalogue/Functions.h"
#include "catalogue/Shadings.h"
#include "catalogue/Annotations.h"
#include "catalogue/Redactions.h"
#include "catalogue/Images.h"
#include "catalogue/Words.h"
#include "catalogue/Links.h"
#include "catalogue/DocumentEdits.h"
#include "catalogue/Render.h"
#include "catalogue/Print.h"
#include "catalogue/Optimizer.h"
#include "catalogue/Separations.h"
#include "catalogue/Convert.h"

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
  KESTREL_SLOTS_COLOUR(S)                \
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
