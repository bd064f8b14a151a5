// The engine's limits on untrusted input, in one place. A file that
// exceeds one gets an engine error instead of exhausting the stack or
// memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/include/KestrelImageLimits.h"

namespace kestrel::engine::limits {

// The image budgets, shared with the library's image readers and writers.
using kestrel::limits::ImageWithinBudget;
using kestrel::limits::kMaxImageBytes;
using kestrel::limits::kMaxImagePixels;

// How deep copies, comparisons and walks follow direct arrays and
// dictionaries inside each other: a little above what the qpdf parser
// accepts (500), so every parsed object fits, and shallow enough for any
// thread's stack.
inline constexpr int kMaxNestingDepth = 512;

// Filters one stream may chain; real files use one or two.
inline constexpr std::size_t kMaxFilterChain = 8;

// Bytes of one row of a Flate or LZW predictor, which the decoder holds
// twice before any data comes: a row of 16 MB is 4 million pixels of four
// 16-bit samples, and a crafted /Columns asks for gigabytes.
inline constexpr std::uint64_t kMaxPredictorRowBytes = std::uint64_t{1} << 24;

// Bytes one stream may decode to: far above any real page or image, far
// below what a crafted compression bomb would ask for.
inline constexpr std::size_t kMaxDecodedStreamBytes = std::size_t{1} << 30;

// How deep a page tree may nest: a balanced tree of any real size is far
// shallower, and qpdf walks page trees recursively.
inline constexpr int kMaxPageTreeDepth = 256;

// Pages one document may have: far above any real document.
inline constexpr std::size_t kMaxPages = std::size_t{1} << 20;

// Kids of a page tree that readers mend one by one as they walk it: a page
// named again (it becomes a copy of its own) or a kid that is no dictionary
// (a missing object). A few are mended; a flood of them costs memory and
// time far beyond the file's size, so more than this are refused.
inline constexpr std::size_t kMaxMendedPageKids = 10000;

// How deep optional content may nest: visibility expressions and order
// arrays in a real file are a few levels deep.
inline constexpr int kMaxOptionalContentDepth = 64;

// Groups one visibility expression may name for it to be made visible: the
// engine tries their states in order of fewest changes.
inline constexpr int kMaxGroupsToShow = 16;

// Bytes at the start of a file searched for the "%PDF-" header.
inline constexpr std::size_t kHeaderSearchBytes = 1024;

// Glyphs one font program may have: the most a TrueType or CFF font can
// number. A program that claims more is no program.
inline constexpr long kMaxGlyphsPerFont = 65536;

// Bytes of one font program: far above any real font.
inline constexpr std::size_t kMaxFontProgramBytes = std::size_t{64} << 20;

// Entries of a /W or /W2 array read, and CIDs one range of it may cover:
// real fonts give a few thousand.
inline constexpr std::size_t kMaxWidthEntries = 1u << 20;
inline constexpr long kMaxCID = 0xFFFF;

// How deep color spaces may nest inside each other (an Indexed base, a
// Separation's or DeviceN's alternate, a DeviceN's colorants, a Pattern's
// base): real spaces nest two or three deep.
inline constexpr int kMaxColorSpaceDepth = 16;

// How deep page content may nest q, marked content and the arrays and
// dictionaries of its operands: real content nests a few levels (viewers
// have long allowed 28 levels of q).
inline constexpr int kMaxContentNesting = 256;

// Functions (sampled, exponential, stitching, calculator). How deep
// stitching functions may nest: real ones nest once or twice.
inline constexpr int kMaxFunctionDepth = 16;
// Inputs and outputs one function may have: far above a DeviceN space's.
inline constexpr int kMaxFunctionValues = 256;
// Inputs of a sampled function: each costs a doubling of the corners that
// one evaluation interpolates between.
inline constexpr int kMaxSampledInputs = 12;
// Bytes of sample data one sampled function may hold, and samples: the
// decoded table is kept as floats. The bytes bound too what a function and
// all the functions in it hold together (tables and programs).
inline constexpr std::size_t kMaxFunctionSampleBytes = std::size_t{1} << 26;
inline constexpr std::size_t kMaxFunctionSamples = std::size_t{1} << 24;
// The calculator: its operand stack (PostScript's own limit for these
// programs), the bytes of a program text, the operators it may hold, how
// deeply its procedures may nest, and the steps one run may take.
inline constexpr int kMaxCalculatorStack = 100;
inline constexpr std::size_t kMaxCalculatorProgramBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxCalculatorOperators = std::size_t{1} << 16;
inline constexpr int kMaxCalculatorNesting = 64;
inline constexpr std::size_t kMaxCalculatorSteps = std::size_t{1} << 17;

// CMaps: codes are one to four bytes; one range may span this many codes
// (a real CMap's ranges vary in their last byte or two); one CMap may hold
// this many entries; and usecmap chains may be this deep (real ones are
// one or two).
inline constexpr int kMaxCMapCodeBytes = 4;
inline constexpr std::uint32_t kMaxCMapRangeCodes = std::uint32_t{1} << 16;
inline constexpr std::size_t kMaxCMapEntries = std::size_t{1} << 20;
inline constexpr int kMaxCMapDepth = 8;

// Shading meshes (types 4 to 7): the decoded data one stream may hold, and
// the vertices or patches read from it.
inline constexpr std::size_t kMaxShadingMeshBytes = std::size_t{1} << 26;
inline constexpr std::size_t kMaxShadingMeshItems = std::size_t{1} << 22;

// ---- Budgets ----
// What one content stream, drawing, walk or chain may spend. Each has a safe
// default here, read through BudgetOf; a test may lower one for the process
// (test::SetBudget) to reach it with a small file. The image budgets above
// and kMaxGlyphsPerFont, kMaxFunctionDepth and kMaxCalculatorStack complete
// the set; docs/engine.md lists them all.
enum class Budget : int {
  kContentOperators,    // operators one content stream may hold
  kFormNesting,         // forms, patterns, Type 3 glyphs and soft masks drawn inside each other
  kAppearanceDepth,     // the same nesting inside an annotation's appearance
  kCalculatorSteps,     // operators one run of a calculator function may execute
  kOutlineItems,        // items of one outline
  kActionChain,         // actions of one /Next chain
  kRenderMilliseconds,  // the time one page's drawing may take
  kReaperObjects,       // objects a closed document's file counts before the reaper frees it
  kCount
};

struct BudgetDefault {
  const char* name;
  std::uint64_t value;
};

// In Budget's order. Real files stay far below each: a map's page holds a
// few million operators, forms nest a few levels, outlines hold thousands.
inline constexpr BudgetDefault kBudgetDefaults[] = {
    {"ContentOperators", std::uint64_t{1} << 23},
    {"FormNesting", 32},
    {"AppearanceDepth", 16},
    {"CalculatorSteps", kMaxCalculatorSteps},
    {"OutlineItems", std::uint64_t{1} << 20},
    {"ActionChain", 4096},
    {"RenderMilliseconds", 120000},
    {"ReaperObjects", 20000},
};
static_assert(sizeof kBudgetDefaults / sizeof kBudgetDefaults[0] == static_cast<std::size_t>(Budget::kCount));

// The budget's value now: its default unless lowered.
std::uint64_t BudgetOf(Budget budget);

}  // namespace kestrel::engine::limits
