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

// KESTREL_SLOT(table, offset, name, result, (parameters))
#define KESTREL_SLOTS(S)                                                                              \
  /* Errors, frames, atoms and tables */                                                              \
  S(Core, 0x04, RaiseError, void, (kestrel::ASErrorCode code))                                        \
  S(Core, 0x08, PushExceptionFrame, void, (kestrel::ASInt32 zero, kestrel::ASExceptionHandler handler)) \
  S(Core, 0x0c, PopExceptionFrame, void, ())                                                          \
  S(Core, 0x10, GetErrorCode, kestrel::ASErrorCode, ())                                               \
  S(Core, 0x14, AtomFromString, kestrel::ASAtom, (const char* text))                                  \
  S(Core, 0x18, AtomGetString, const char*, (kestrel::ASAtom atom))                                   \
  S(Core, 0x28, GetTable, kestrel::EngineTable, (kestrel::ASAtom name, kestrel::ASUns32 version))     \
  /* Memory, messages, file names, table versions */                                                  \
  S(OrbiSupport, 0x004, Malloc, void*, (kestrel::ASSize size))                                        \
  S(OrbiSupport, 0x00c, Free, void, (void* block))                                                    \
  S(OrbiSupport, 0x010, GetErrorMessage, const char*,                                                 \
    (kestrel::ASErrorCode code, char* buffer, kestrel::ASInt32 bufferSize))                           \
  S(OrbiSupport, 0x064, ReleasePathName, void, (kestrel::ASFileSys fs, kestrel::ASPathName path))     \
  S(OrbiSupport, 0x0d0, PathFromSpec, kestrel::ASPathName,                                            \
    (kestrel::ASFileSys fs, kestrel::ASAtom specType, const void* spec, void* reserved))              \
  S(OrbiSupport, 0x168, PathToPlatform, kestrel::ASInt32,                                             \
    (kestrel::ASFileSys fs, kestrel::ASPathName path, kestrel::ASAtom platformType,                   \
     kestrel::ASPlatformPath* result))                                                                \
  S(OrbiSupport, 0x16c, ReleasePlatformPath, void, (kestrel::ASFileSys fs, kestrel::ASPlatformPath path)) \
  S(OrbiSupport, 0x170, PlatformPathText, const char16_t*, (kestrel::ASPlatformPath path))            \
  S(OrbiSupport, 0x19c, GetTableVersion, kestrel::ASUns32, (kestrel::EngineTable table))              \
  /* Temporary storage: null is the disk; GetRamFileSys gives the memory one */                       \
  S(OrbiSupport, 0x1b0, SetTempFileSys, void, (kestrel::ASFileSys fs))                                \
  S(OrbiSupport, 0x1b4, GetRamFileSys, kestrel::ASFileSys, ())                                        \
  S(OrbiSupport, 0x1d8, SetRamFileSysLimit, void, (kestrel::ASInt32 limit))                           \
  /* Engine life and settings. GetTempPath's path name belongs to the engine. */                     \
  S(KestrelLibrary, 0x14, SetTempPath, void, (kestrel::ASFileSys fs, kestrel::ASPathName path))       \
  S(KestrelLibrary, 0x18, GetTempPath, kestrel::ASPathName, (kestrel::ASFileSys fs))                  \
  S(KestrelLibrary, 0x98, Shutdown, void, ())                                                         \
  S(QMExtras, 0x40, SetAllowOpeningXFA, void, (kestrel::ASBool allow))                                \
  S(QMExtras, 0x44, GetAllowOpeningXFA, kestrel::ASBool, ())                                          \
  S(QMExtras, 0x70, SetAllowRelaxedSyntax, void, (kestrel::ASBool allow))                             \
  S(QMExtras, 0x74, GetAllowRelaxedSyntax, kestrel::ASBool, ())                                       \
  /* Documents */                                                                                     \
  S(PDModel, 0x114, CreateDocument, kestrel::PDDoc, ())                                               \
  S(PDModel, 0x11c, CloseDocument, void, (kestrel::PDDoc doc))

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

}  // namespace kestrel
