// What the engine knows of one font dictionary, read once and never
// changed afterwards, so that every thread may share it: the font's kind,
// names and metrics, how its codes map to glyphs, widths and Unicode, and
// its program's bytes. Text, words and rendering all read fonts through
// this one interface.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "engine/fonts/CMaps.h"
#include "engine/include/KestrelFontTypes.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace kestrel::engine::fonts {

// The program formats FreeType is given.
enum class ProgramKind { kNone, kType1, kTrueType, kCFF, kOpenType };

// The face FreeType made of a program while reading it, on a FreeType
// library of its own, kept for one drawing to take whole: parsing a program
// (a Type 1 program's decryption above all) costs more than most of its
// first page, so the first drawing of a font need not parse it again.
class SpareFace {
 public:
  SpareFace() = default;
  SpareFace(const SpareFace&) = delete;
  SpareFace& operator=(const SpareFace&) = delete;
  ~SpareFace();
  // Opens the face of bytes on a library of its own; false when FreeType
  // refuses them.
  bool Open(std::shared_ptr<const std::string> bytes);
  FT_FaceRec_* Face() const { return face_; }
  // Hands the face and its library over to the caller, who then closes
  // both and keeps the bytes alive while the face lives; false once taken.
  bool Take(FT_LibraryRec_*& library, FT_FaceRec_*& face);

 private:
  std::mutex mutex_;
  std::shared_ptr<const std::string> bytes_;
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
};

// A font program and what FreeType made of it; bytes are kept so that a
// renderer can open its own face on its own thread.
struct Program {
  ProgramKind kind = ProgramKind::kNone;
  std::shared_ptr<const std::string> bytes;
  std::string format;   // FreeType's name of the format ("Type 1", "TrueType", "CFF")
  long numGlyphs = 0;
  long unitsPerEm = 1000;
  // Advances in 1/1000 of the em, by glyph; vertical ones when the
  // program has them. Empty for a program read without them (that of a
  // composite font, whose widths are its dictionary's).
  std::vector<float> advances;
  float ascender = 0;
  float descender = 0;
  // The program's built-in encoding (Type 1, CFF), glyph by code; 0 none.
  std::array<std::uint32_t, 256> builtIn{};
  bool hasBuiltIn = false;
  // Glyph names of the program, by glyph (empty when it has none).
  std::vector<std::string> glyphNames;
  std::unordered_map<std::string, std::uint32_t> glyphOfName;
  // A CID-keyed CFF program's glyphs by CID (empty for others).
  std::unordered_map<std::uint32_t, std::uint32_t> glyphOfCid;
  // TrueType cmaps: (3,1) Unicode, and the symbolic (3,0) and (1,0).
  std::unordered_map<std::uint32_t, std::uint32_t> unicodeCmap;
  std::unordered_map<std::uint32_t, std::uint32_t> symbolCmap;  // (3,0), by code and 0xF000 + code
  std::unordered_map<std::uint32_t, std::uint32_t> macCmap;     // (1,0)
  // The face read, until a drawing takes it (may be null).
  std::shared_ptr<SpareFace> spare;
  bool Usable() const { return kind != ProgramKind::kNone; }
};

// Reads a program with the calling thread's FreeType, or with keepFace on
// a FreeType of the face's own, kept as the program's spare face. Damaged
// or refused programs give a Program of kind kNone. Without advances its
// advances are not read: a CJK program has tens of thousands of glyphs.
Program ReadProgram(std::shared_ptr<const std::string> bytes, ProgramKind kind, bool keepFace = false,
                    bool advances = true);

// The metrics of one of the standard 14 fonts (or its common aliases), from
// the metrics files of the fonts that stand in for them, or null.
struct StandardMetrics {
  std::string file;  // the stand-in's base name ("NimbusSans-Regular")
  std::unordered_map<std::string, float> widthOfName;
  std::array<std::string, 256> builtIn;  // the font's own encoding, by code
  float capHeight = 0, xHeight = 0, italicAngle = 0;
  float bbox[4] = {0, 0, 0, 0};
  float ascender = 0, descender = 0;  // from the stand-in's program
  // The extent of the font's glyphs in text boxes: the published metrics
  // of the font it stands for, as readers use them.
  float textAscent = 0, textDescent = 0;
  bool fixedPitch = false;
  bool symbolic = false;
};
std::shared_ptr<const StandardMetrics> FindStandardFont(std::string_view baseFont);

struct LoadedFont {
  std::string subtype;       // "Type1", "MMType1", "TrueType", "Type3", "Type0"
  std::string baseFont;      // the font's name (a Type0 font's own /BaseFont)
  std::string cidFontType;   // of a Type0 font's descendant, else ""
  std::string encodingName;  // the /Encoding name, or a dictionary's /BaseEncoding
  bool composite = false;
  bool embedded = false;
  bool symbolic = false;
  int wMode = 0;
  PDFontMetrics metrics;  // the descriptor's, as whole numbers
  // The extent of its glyphs in text boxes: the descriptor's ascent and
  // descent, else the standard font's published ones, else the metrics'.
  float textAscent = 0, textDescent = 0;
  std::int32_t encodingIndex = kPDNoStandardEncoding;
  // What text extractors take a glyph's size to be, over the size the
  // font is shown at: a Type 3 font's glyph space tells nothing of its
  // em, so they guess it from the width of an m (or of a letter, or of
  // any glyph), and word gaps and lines are measured against that.
  double textSizeScale = 1;

  // Simple fonts, by code.
  std::array<std::string, 256> charNames;
  std::array<float, 256> widths{};
  std::array<std::uint32_t, 256> glyphs{};
  std::array<std::u16string, 256> unicode;
  // A TrueType font's codes that only its program's glyph names name (its
  // dictionary gives them no encoding): text extractors read these codes
  // as characters themselves.
  std::array<bool, 256> programNamed{};
  int firstChar = 0;
  int lastChar = 255;

  // Composite fonts: the CMap (never null for one), and the CID
  // collection's registry and ordering.
  std::shared_ptr<const CMap> cmap;
  std::string registry;
  std::unordered_map<std::uint32_t, float> cidWidths;
  float defaultWidth = 1000;
  std::unordered_map<std::uint32_t, float> cidHeights;  // vertical advances (/W2), negative down
  float defaultHeight = -1000;
  // The same two by CID where the CIDs listed lie close together (NaN for
  // a CID not listed, none past the last listed): each glyph decoded looks
  // one up. Empty where the map alone answers.
  std::vector<float> cidWidthTable, cidHeightTable;
  std::vector<std::uint32_t> cidToGid;  // empty: identity
  std::string ordering;  // of /CIDSystemInfo, else the CMap's

  // The /ToUnicode CMap, or null.
  std::shared_ptr<const CMap> toUnicode;

  Program program;
  // Of a composite font without ToUnicode and with a TrueType program: the
  // character of each glyph that the program's Unicode cmap reaches (the
  // lowest of several).
  std::unordered_map<std::uint32_t, char32_t> unicodeOfGlyph;
  // The Identity or UCS collection, whose CIDs readers take as characters.
  bool identityCollection = false;

  // Decodes a string of the font's codes.
  void Decode(std::string_view bytes, std::vector<PDEGlyphInfo>& out) const;

  // The Unicode of a composite font's CID collection (null when there is
  // none), read on the first glyph that asks for it: a ToUnicode mostly
  // answers every code, and a collection's table takes milliseconds.
  const CollectionUnicode* Collection() const;

 private:
  mutable std::once_flag collectionRead_;
  mutable std::shared_ptr<const CollectionUnicode> collection_;
};

// The text of a decoded glyph for readers of a page's words, with
// whether the font told it: the glyph's Unicode when the font gives one
// (ToUnicode, encoding names, the CID collection); else, in a composite
// font, what its program tells of the glyph (a TrueType cmap, its glyph
// name); else, under the
// Identity or UCS collection, the CID as a character. A TrueType font's
// code that only its program names reads as the character of the code
// (a blank for a control). A ToUnicode entry that tells no character
// reads through the encoding's name of the glyph, else as U+FFFD. Failing
// these it is guessed, with guessCodes, as a one-byte printable ASCII code
// itself (code 0 as a blank), else U+FFFD.
bool GlyphText(const LoadedFont& font, const PDEGlyphInfo& glyph, bool guessCodes, std::u16string& text);

// The current reading of a font dictionary, held by a document font or a
// content font: an edit of the dictionary (a program embedded) replaces it,
// so that fonts handed out before report what it now holds. A caller keeps
// the reading it took for as long as it uses it.
class FontReading {
 public:
  explicit FontReading(std::shared_ptr<const LoadedFont> font) : current_(std::move(font)) {}
  std::shared_ptr<const LoadedFont> Get() const { return current_.load(); }
  operator std::shared_ptr<const LoadedFont>() const { return Get(); }
  // The reading, held until the end of the expression that uses it.
  std::shared_ptr<const LoadedFont> operator->() const { return current_.load(); }
  void Replace(std::shared_ptr<const LoadedFont> font) { current_.store(std::move(font)); }

 private:
  std::atomic<std::shared_ptr<const LoadedFont>> current_;
};

// Reads a font dictionary (the caller holds its document's lock). Raises
// kErrBadFont for an object that is no font dictionary; what is damaged
// inside one gives a fallback.
std::shared_ptr<const LoadedFont> LoadFont(QPDFObjectHandle dict);
// How many font dictionaries LoadFont has read, process-wide (for the test
// hooks).
long FontDictionaryReads();

}  // namespace kestrel::engine::fonts
