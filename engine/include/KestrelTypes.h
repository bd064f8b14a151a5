// The engine's handle types and records, shared by the engine and the library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel {

using ASInt16 = std::int16_t;
using ASUns16 = std::uint16_t;
using ASInt32 = std::int32_t;
using ASUns32 = std::uint32_t;
using ASBool = std::uint16_t;
using ASSize = std::size_t;
// Signed 32-bit engine error code; 0 means no error.
using ASErrorCode = std::int32_t;

// Atoms name strings process-wide. All bits set is the null atom.
using ASAtom = std::uint32_t;
inline constexpr ASAtom ASAtomNull = 0xFFFFFFFFu;

// The handler of an engine exception frame: called when an engine call made
// inside the frame fails; it never returns to the engine (it throws).
using ASExceptionHandler = void (*)();

// A table of engine functions: its entries, indexed by byte offset / 4.
using EngineTable = void* const*;

// Opaque handles. The engine never reuses a handle after its object died.
struct ASFileSysRec;
using ASFileSys = ASFileSysRec*;  // null: the default file system
struct ASPathNameRec;
using ASPathName = ASPathNameRec*;
// A file name in a file system's own representation (see PathToPlatform).
struct ASPlatformPathRec;
using ASPlatformPath = ASPlatformPathRec*;

struct PDDocRec;
using PDDoc = PDDocRec*;

// A PDF object: two 32-bit words passed by value.
struct CosObj {
  ASUns32 a = 0;
  ASUns32 b = 0;
};

// A range of pages: the first and last page (counted from 0), the
// engine's page-selection code (kPageSpec*) and the paper source a print
// job takes for them.
struct PDPageRange {
  ASInt32 StartPage = 0;
  ASInt32 EndPage = 0;
  ASInt32 PageSpec = 0;
  ASInt16 PagePaperSource = 0;
  ASInt16 reserved = 0;
};
// Page-selection codes: every page of the range, the first, third, ...
// (counted from 1, so the indexes 0, 2, ...), or the second, fourth, ...
inline constexpr ASInt32 kPageSpecAll = -3;
inline constexpr ASInt32 kPageSpecOdd = -4;
inline constexpr ASInt32 kPageSpecEven = -5;

// Start-up record of KestrelInit. Directory strings are UTF-16 and
// NUL-terminated; they need to live only during the call.
struct KestrelInitRecord {
  ASUns32 size = sizeof(KestrelInitRecord);
  ASUns32 flags = 0;
  ASUns32 reserved0 = 0;
  const char16_t* const* resourceDirs = nullptr;
  ASUns32 resourceDirCount = 0;
  ASUns32 reserved1[6] = {};
  const char16_t* cmapDir = nullptr;
  const char16_t* unicodeDir = nullptr;
  ASUns32 moduleDirCount = 0;
  const char16_t* const* moduleDirs = nullptr;
  ASUns32 colorProfileDirCount = 0;
  const char16_t* const* colorProfileDirs = nullptr;
  ASUns32 reserved2 = 0;
};

}  // namespace kestrel
