// Font dictionaries and programs made from a system font.
#include "engine/fonts/FontMaker.h"
#include "engine/fonts/GlyphNames.h"
#include "engine/include/KestrelLazy.h"

#include <hb-subset.h>
#include <hb.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>

#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <qpdf/QPDF.hh>

namespace kestrel::engine::fonts {
namespace {

// HarfBuzz (with GLib, PCRE2 and Graphite, which it needs) is loaded on the
// first subset rather than with the library: only embedding uses it, and
// it was a share of every process's start-up. Without it every call
// returns its type's zero, so a subset fails as an unreadable font does.
namespace hb {

// Records which codes a text uses in a system font, then writes PDF font dictionaries that
// describe and optionally embed those glyphs. Encode, Use and UseGlyph fill used_, the map that
// widths, the ToUnicode CMap, the subset and its name are later built from, so codes must be
// recorded before the dictionary is completed. Complete and DictIn keep one dictionary per
// document and let Fill write it, while EmbedInto edits a dictionary the document already has.
// Methods that change a maker's state take mutex_, which is not recursive, and the private helpers
// expect it to be held already.
KESTREL_LAZY_LIBRARY("libharfbuzz-subset.so.0")

KESTREL_LAZY_CALL(hb_blob_create_from_file_or_fail)
KESTREL_LAZY_CALL(hb_blob_destroy)
KESTREL_LAZY_CALL(hb_blob_get_data)
KESTREL_LAZY_CALL(hb_face_create)
KESTREL_LAZY_CALL(hb_face_destroy)
KESTREL_LAZY_CALL(hb_face_reference_blob)
KESTREL_LAZY_CALL(hb_set_add)
KESTREL_LAZY_CALL(hb_subset_input_create_or_fail)
KESTREL_LAZY_CALL(hb_subset_input_destroy)
KESTREL_LAZY_CALL(hb_subset_input_glyph_set)
KESTREL_LAZY_CALL(hb_subset_input_set_flags)
KESTREL_LAZY_CALL(hb_subset_input_unicode_set)
KESTREL_LAZY_CALL(hb_subset_or_fail)

}  // namespace hb

// WinAnsiEncoding's codes 0x80 to 0x9F; the rest of it is Latin-1 (0x20 to
// 0x7E and 0xA0 to 0xFF). 0 marks the undefined codes.
constexpr char16_t kWinAnsiHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Gives the WinAnsi code of a character, or -1 when the encoding has none. U+20AC, for instance,
// sits at index 0 of the table and returns 0x80.
int WinAnsiCode(char32_t c) {
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  // Zero entries are skipped so that character 0 is not taken for an undefined code such as 0x81.
  for (int i = 0; i < 32; ++i)
    if (kWinAnsiHigh[i] != 0 && kWinAnsiHigh[i] == c) return 0x80 + i;
  return -1;
}

// Font programs are compressed at zlib's fastest level: they shrink almost
// as much as at the default, in a fraction of the time.
std::string Flate(const std::string& data) {
  // compressBound gives the largest size the output can need. compress2 then overwrites size with
  // the length it really wrote, which the string is cut down to.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), Z_BEST_SPEED) != Z_OK)
    cos::Fail(kErrNoMemory);
  out.resize(size);
  return out;
}

// Makes a new stream object in doc from plain data. The bytes are compressed here, so the filter
// name passed along tells qpdf that they are already encoded, with null for no decode parameters.
QPDFObjectHandle FlateStream(cos::CosDocument& doc, const std::string& data) {
  QPDFObjectHandle stream = doc.Pdf().newStream();
  stream.replaceStreamData(Flate(data), QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
  doc.MarkChanged(stream.getObjGen());
  return stream;
}

QPDFObjectHandle Name(const std::string& name) { return QPDFObjectHandle::newName("/" + name); }
QPDFObjectHandle Int(long long value) { return QPDFObjectHandle::newInteger(value); }

// Reads UTF-16 into code points with their first unit's index; a lone
// surrogate reads as U+FFFD.
template <class Visit>
void ForEachChar(std::u16string_view text, Visit&& visit) {
  // The loop has no step of its own because a character takes one or two units. visit gets the
  // index of the first unit and ends the walk by returning false.
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = text[i];
    std::size_t units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Each surrogate carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is
      // U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      units = 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (!visit(c, i)) return;
    i += units;
  }
}

// Writes text as the UTF-16BE hex that a bfchar target needs, so characters above U+FFFF are split
// again: U+1F600 leaves v = 0xF600 and comes out as D83DDE00.
void AppendUtf16Hex(std::ostringstream& out, const std::u32string& text) {
  char hex[8];
  for (char32_t c : text) {
    if (c >= 0x10000) {
      const char32_t v = c - 0x10000;
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(0xD800 + (v >> 10)));
      out << hex;
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
      out << hex;
    } else {
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
      out << hex;
    }
  }
}

// These deleters let unique_ptr release HarfBuzz objects on every way out, including when
// cos::Fail leaves the function. They call through the hb namespace, so releasing also goes by the
// lazily loaded library.
struct BlobCloser {
  void operator()(hb_blob_t* blob) const { hb::hb_blob_destroy(blob); }
};
struct FaceDestroyer {
  void operator()(hb_face_t* face) const { hb::hb_face_destroy(face); }
};
struct InputDestroyer {
  void operator()(hb_subset_input_t* input) const { hb::hb_subset_input_destroy(input); }
};

// Copies the bytes out, since the data pointer belongs to the blob and ends with it. Null data
// becomes an empty string, which SubsetProgram treats as a failure.
std::string BlobBytes(hb_blob_t* blob) {
  unsigned length = 0;
  const char* data = hb::hb_blob_get_data(blob, &length);
  return std::string(data != nullptr ? data : "", length);
}

}  // namespace

// The reverse of WinAnsiCode. Control codes, 0x7F and anything above 0xFF give 0, as do the zero
// entries of the table, so callers can test a single value for "no character".
char32_t WinAnsiUnicode(unsigned code) {
  if ((code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0xFF)) return code;
  if (code >= 0x80 && code <= 0x9F) return kWinAnsiHigh[code - 0x80];
  return 0;
}

// Cuts one face of a font file down to the given glyphs and characters and returns the new
// program's bytes. index picks the face when the file is a collection. Failure at any step raises
// an error rather than returning an empty program.
std::string SubsetProgram(const std::string& file, int index, const std::vector<ASUns32>& glyphs,
                          const std::vector<char32_t>& unicodes) {
  std::unique_ptr<hb_blob_t, BlobCloser> blob(hb::hb_blob_create_from_file_or_fail(file.c_str()));
  if (blob == nullptr) cos::Fail(kErrFontProgram, file);
  std::unique_ptr<hb_face_t, FaceDestroyer> face(hb::hb_face_create(blob.get(), static_cast<unsigned>(index)));
  std::unique_ptr<hb_subset_input_t, InputDestroyer> input(hb::hb_subset_input_create_or_fail());
  if (input == nullptr) cos::Fail(kErrNoMemory);
  hb_set_t* glyphSet = hb::hb_subset_input_glyph_set(input.get());
  // Glyph 0 is the .notdef glyph, kept whether or not a code was recorded for it.
  hb::hb_set_add(glyphSet, 0);
  for (ASUns32 glyph : glyphs) hb::hb_set_add(glyphSet, glyph);
  hb_set_t* unicodeSet = hb::hb_subset_input_unicode_set(input.get());
  // The characters go in beside the glyph ids so that the subset's cmap can still map them. The
  // glyph set alone names outlines, not characters.
  for (char32_t c : unicodes) hb::hb_set_add(unicodeSet, c);
  // Glyph ids stay as they are, so codes and CIDs keep naming their glyphs.
  hb::hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
  std::unique_ptr<hb_face_t, FaceDestroyer> subset(hb::hb_subset_or_fail(face.get(), input.get()));
  if (subset == nullptr) cos::Fail(kErrFontSubset, file);
  std::unique_ptr<hb_blob_t, BlobCloser> bytes(hb::hb_face_reference_blob(subset.get()));
  std::string out = BlobBytes(bytes.get());
  if (out.empty()) cos::Fail(kErrFontSubset, file);
  return out;
}

void FontMaker::ReadCodesIn(BaseEncoding encoding) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Null stands for WinAnsi, which CodeUnicode answers from WinAnsiUnicode without a table.
  if (encoding == BaseEncoding::WinAnsi) {
    codeUnicode_ = nullptr;
    return;
  }
  // One table an encoding, made on first use from its glyph names.
  static std::array<std::array<char32_t, 256>, 7> tables;
  // The tables are shared by all makers, while mutex_ guards just one of them. The once_flag
  // therefore makes sure that two makers on different threads do not fill the same table together.
  static std::array<std::once_flag, 7> made;
  const auto index = static_cast<std::size_t>(encoding);
  std::call_once(made.at(index), [&] {
    const EncodingTable& names = TableOf(encoding);
    for (std::size_t code = 0; code < 256; ++code) {
      const std::u16string text = names[code] != nullptr ? UnicodeOfGlyphName(names[code]) : std::u16string();
      // A table entry holds one UTF-16 unit, so a name that stands for several characters, or for
      // one outside the BMP, is stored as 0 like a missing name.
      tables[index][code] = text.size() == 1 ? text[0] : 0;
    }
  });
  codeUnicode_ = &tables[index];
}

// Builds the new tables in locals and moves them into the members only at the end, so a false
// return leaves the earlier reading of codes in place.
bool FontMaker::ReadCodesInProgram() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (composite_) return false;
  FT_Face face = Opened();
  auto glyphs = std::make_unique<std::array<ASUns32, 256>>();
  std::array<char32_t, 256> texts{};
  bool any = false;
  // Fills the codes still without a glyph from one charmap, each code tried
  // at these offsets (a symbol cmap puts its codes in the private area).
  auto fill = [&](FT_CharMap map, std::initializer_list<ASUns32> offsets) {
    // FT_Set_Charmap changes the face itself, which this maker keeps open and shares among its
    // methods. A charmap that cannot be selected adds nothing.
    if (FT_Set_Charmap(face, map) != 0) return;
    for (ASUns32 code = 0; code < 256; ++code) {
      // The first charmap and offset that find a glyph win. With code 0x41 the keys tried for a
      // symbol cmap are 0x41, 0xF041, 0xF141 and 0xF241, in that order.
      if ((*glyphs)[code] != 0) continue;
      for (ASUns32 offset : offsets) {
        const FT_UInt glyph = FT_Get_Char_Index(face, offset + code);
        if (glyph == 0) continue;
        (*glyphs)[code] = glyph;
        texts[code] = offset + code;
        any = true;
        break;
      }
    }
  };
  // The selected charmap is remembered because GlyphOf looks characters up in whichever one is
  // current.
  const FT_CharMap active = face->charmap;
  for (FT_Int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap map = face->charmaps[i];
    // FreeType offers a CFF font's built-in encoding as a charmap under the Adobe platform id.
    // TrueType faces go by their symbol cmap instead, and only when the face is marked symbolic.
    if (face_->cff && map->platform_id == TT_PLATFORM_ADOBE) fill(map, {0});
    if (!face_->cff && face_->symbolic && map->platform_id == TT_PLATFORM_MICROSOFT && map->encoding_id == TT_MS_ID_SYMBOL_CS)
      fill(map, {0, 0xF000, 0xF100, 0xF200});
  }
  // The Macintosh Roman cmap is a fallback for a symbolic TrueType face. It is tried only when no
  // symbol cmap gave a single glyph, so the two are not mixed.
  if (!any && !face_->cff && face_->symbolic)
    for (FT_Int i = 0; i < face->num_charmaps; ++i)
      if (face->charmaps[i]->platform_id == TT_PLATFORM_MACINTOSH && face->charmaps[i]->encoding_id == TT_MAC_ID_ROMAN)
        fill(face->charmaps[i], {0});
  // Puts the charmap back before any return. Otherwise later calls of GlyphOf would look Unicode
  // characters up in a charmap keyed by codes.
  if (active != nullptr) FT_Set_Charmap(face, active);
  if (!any) return false;
  if (face_->cff && FT_HAS_GLYPH_NAMES(face)) {
    // A built-in encoding's glyphs stand for the characters their names tell.
    char name[128];
    for (ASUns32 code = 0; code < 256; ++code) {
      // fill stored the code itself as the text, which is only a charmap key. It is cleared first,
      // so a code whose glyph has no usable name ends with no text instead of a wrong one.
      texts[code] = 0;
      if ((*glyphs)[code] == 0 || FT_Get_Glyph_Name(face, (*glyphs)[code], name, sizeof name) != 0) continue;
      const std::u16string text = UnicodeOfGlyphName(name);
      if (text.size() == 1) texts[code] = text[0];
    }
  }
  codeGlyphs_ = std::move(glyphs);
  codeTexts_ = texts;
  return true;
}

// Builds a full table of 256 glyphs, after which CodeGlyph answers from it and no longer goes
// through the character of a code.
void FontMaker::ReadCodesNamed(const Encoding& names, bool overProgram) {
  // This must run before the lock is taken, as ReadCodesInProgram locks the same mutex and would
  // otherwise block on it.
  const bool program = overProgram && ReadCodesInProgram();
  std::lock_guard<std::mutex> lock(mutex_);
  if (composite_) return;
  FT_Face face = Opened();
  auto glyphs = std::make_unique<std::array<ASUns32, 256>>();
  std::array<char32_t, 256> texts{};
  // The program's own mapping is the starting point and named codes overwrite it below. Without it
  // the tables start at zero, so unnamed codes show nothing.
  if (program) {
    *glyphs = *codeGlyphs_;
    texts = codeTexts_;
  }
  const bool dingbats = face_->name.find("Dingbats") != std::string::npos;
  for (ASUns32 code = 0; code < 256; ++code) {
    const std::string& name = names.NameOf(static_cast<std::uint8_t>(code));
    // Leaves the entry as it started: the program's glyph when one was copied in, else 0.
    if (name.empty() || name == ".notdef") continue;
    const std::u16string text = UnicodeOfGlyphName(name, dingbats);
    const char32_t c = text.size() == 1 ? text[0] : 0;
    const FT_UInt byName = FT_HAS_GLYPH_NAMES(face) ? FT_Get_Name_Index(face, name.c_str()) : 0;
    ASUns32 glyph = 0;
    // The order of the two lookups depends on the program: a CFF face tries the glyph name first,
    // a TrueType face the character first. Whatever results replaces the starting glyph, even when
    // it is 0, because a code that has a name is read by that name.
    if (face_->cff) {
      glyph = byName != 0 ? byName : (c != 0 ? GlyphOf(c) : 0);
    } else {
      glyph = c != 0 ? GlyphOf(c) : 0;
      if (glyph == 0) glyph = byName;
    }
    (*glyphs)[code] = glyph;
    texts[code] = c;
  }
  codeGlyphs_ = std::move(glyphs);
  codeTexts_ = texts;
}

// Finds a glyph in two ways. A table from ReadCodesInProgram or ReadCodesNamed decides alone when
// there is one, even where it holds 0. Otherwise the code is turned into a character and looked up
// in the cmap.
ASUns32 FontMaker::CodeGlyph(ASUns32 code) {
  if (code > 0xFF) return 0;
  if (codeGlyphs_ != nullptr) return (*codeGlyphs_)[code];
  const char32_t c = CodeUnicode(code);
  return c != 0 ? GlyphOf(c) : 0;
}

char32_t FontMaker::CodeUnicode(ASUns32 code) const {
  // A symbolic face has no character encoding to consult, so the code passes through as the lookup
  // key. GlyphOf then tries it as it is and again at 0xF000 above it.
  if (face_->symbolic) return code;
  if (code > 0xFF) return 0;
  return codeUnicode_ != nullptr ? (*codeUnicode_)[code] : WinAnsiUnicode(code);
}

FontMaker::FontMaker(std::shared_ptr<SysFace> face, ASUns32 flags, bool composite, bool vertical)
    : face_(std::move(face)), flags_(flags), composite_(composite), vertical_(vertical) {}

// Opens the face on first need and keeps it for the life of the maker. The library has to exist
// first, since the face is created from it. Call with mutex_ held, because both members are set
// here without a lock of their own.
FT_Face FontMaker::Opened() {
  if (library_ == nullptr) {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) cos::Fail(kErrNoMemory);
    library_.reset(made);
  }
  if (opened_ == nullptr) opened_ = OpenFace(*face_, library_.get());
  return opened_.get();
}

ASUns32 FontMaker::GlyphOf(char32_t c) {
  FT_Face face = Opened();
  FT_UInt glyph = FT_Get_Char_Index(face, c);
  // Symbol cmaps usually put their characters from 0xF000 up, so 0x41 is tried again as 0xF041.
  // The limit keeps ordinary characters above 0xFF from being shifted to unrelated keys.
  if (glyph == 0 && face_->symbolic && c < 0x100) glyph = FT_Get_Char_Index(face, 0xF000 + c);
  return glyph;
}

// Gives the code and glyph that show a character, or false when the font cannot show it.
// Representable and Encode both ask here, so they agree on which characters are left out. On
// false, *code and *glyph are not to be used.
bool FontMaker::CodeOf(char32_t c, ASUns32* code, ASUns32* glyph) {
  *glyph = GlyphOf(c);
  if (*glyph == 0) return false;
  if (composite_) {
    *code = *glyph;  // CIDs are glyph ids (Identity)
    // Composite codes are written as two bytes, so a glyph id above 0xFFFF could not be expressed.
    return *glyph <= 0xFFFF;
  }
  if (face_->symbolic) {
    // A symbolic face's own encoding: codes are the low byte it maps.
    if (c >= 0x100 && !(c >= 0xF000 && c <= 0xF0FF)) return false;
    *code = c & 0xFF;
    // Both forms of a symbol character come to the same code: U+0041 and U+F041 each give 0x41.
    return true;
  }
  const int ansi = WinAnsiCode(c);
  if (ansi < 0) return false;
  *code = static_cast<ASUns32>(ansi);
  return true;
}

// Stops at the first character that CodeOf refuses. *firstBad is written only then, so it keeps
// its old value when the whole text can be shown, and it may be null.
bool FontMaker::Representable(std::u16string_view text, ASInt32* firstBad) {
  std::lock_guard<std::mutex> lock(mutex_);
  bool all = true;
  ForEachChar(text, [&](char32_t c, std::size_t index) {
    ASUns32 code = 0, glyph = 0;
    if (CodeOf(c, &code, &glyph)) return true;
    all = false;
    if (firstBad != nullptr) *firstBad = static_cast<ASInt32>(index);
    return false;
  });
  return all;
}

std::string FontMaker::Encode(std::u16string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string codes;
  ForEachChar(text, [&](char32_t c, std::size_t) {
    ASUns32 code = 0, glyph = 0;
    if (!CodeOf(c, &code, &glyph)) return true;
    Used& used = used_[code];
    used.glyph = glyph;
    // Several characters can lead to one code, for example when a composite font's cmap gives them
    // the same glyph. The first one seen stays as the text for ToUnicode.
    if (used.text.empty()) used.text = std::u32string(1, c);
    // Two-byte codes go high byte first, as the <0000> <FFFF> code space is read: glyph 0x0123
    // becomes the bytes 01 23.
    if (composite_) codes += static_cast<char>(code >> 8);
    codes += static_cast<char>(code & 0xFF);
    return true;
  });
  return codes;
}

void FontMaker::Use(ASUns32 code) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A code that is already recorded is left alone, so text learned through Encode or UseGlyph is
  // not lost.
  if (used_.count(code) != 0) return;
  Used used;
  if (composite_) {
    if (code >= static_cast<ASUns32>(Opened()->num_glyphs)) return;
    // Here the code is the glyph id and says nothing about characters, so the text stays empty and
    // ToUnicode writes no entry for it.
    used.glyph = code;
  } else {
    // Codes without a glyph are not recorded, which keeps them out of the subset and out of the
    // range of /Widths.
    if (code > 0xFF || (used.glyph = CodeGlyph(code)) == 0) return;
    const char32_t c = codeGlyphs_ != nullptr ? codeTexts_[code] : CodeUnicode(code);
    if (c != 0) used.text = std::u32string(1, c);
  }
  used_[code] = used;
}

void FontMaker::UseGlyph(ASUns32 code, std::u32string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!composite_ || code >= static_cast<ASUns32>(Opened()->num_glyphs)) return;
  Used& used = used_[code];
  used.glyph = code;
  // Unlike Encode, this replaces text recorded earlier, as the caller knows what the shaped glyph
  // stands for. Empty text leaves the old one standing.
  if (!text.empty()) used.text = std::move(text);
}

std::u32string FontMaker::UsedText(ASUns32 code) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = used_.find(code);
  return found == used_.end() ? std::u32string() : found->second.text;
}

// Reads the unscaled, unhinted advance in font units and converts it to the 1000 units per em that
// PDF widths use: 1229 units in an em of 2048 give 600. A glyph that does not load counts as 0.
int FontMaker::Advance(ASUns32 glyph, bool vertical) {
  FT_Face face = Opened();
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | (vertical ? FT_LOAD_VERTICAL_LAYOUT : 0)) != 0)
    return 0;
  const long advance = vertical ? face->glyph->metrics.vertAdvance : face->glyph->metrics.horiAdvance;
  return static_cast<int>(std::lround(static_cast<double>(advance) * 1000.0 / face->units_per_EM));
}

std::string FontMaker::SubsetTag() const {
  // From the glyph set, so saving the same font again gives the same name.
  std::uint64_t hash = 1469598103934665603ull;
  // used_ is ordered by code, so the hash does not depend on the order in which text was encoded.
  for (const auto& [code, used] : used_) {
    for (ASUns32 v : {code, used.glyph}) {
      hash ^= v;
      hash *= 1099511628211ull;
    }
  }
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    // Six base-26 digits, lowest first, make the six capital letters PDF asks for before the plus
    // sign. A hash of 27 would give BBAAAA.
    tag += static_cast<char>('A' + hash % 26);
    hash /= 26;
  }
  return tag;
}

std::string FontMaker::BaseName(bool subset) const {
  const char* name = slots::Core::AtomGetString(face_->record.name);
  return (subset ? SubsetTag() + "+" : std::string()) + (name != nullptr ? name : face_->name);
}

std::string FontMaker::Program(bool subset) {
  if (!subset && face_->index == 0) {
    std::ifstream in(face_->file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading through buffer iterators reports nothing by itself, so the stream state is checked
    // afterwards. A file that did not open is caught here, and one with no bytes just below.
    if (!in.good() && !in.eof()) cos::Fail(kErrFontProgram, face_->file);
    if (bytes.empty()) cos::Fail(kErrFontProgram, face_->file);
    return bytes;
  }
  std::vector<ASUns32> glyphs;
  std::vector<char32_t> unicodes;
  if (subset) {
    // Both the glyph ids and the recorded texts are passed on, the texts being flattened into
    // single characters.
    for (const auto& [code, used] : used_) {
      glyphs.push_back(used.glyph);
      unicodes.insert(unicodes.end(), used.text.begin(), used.text.end());
    }
  } else {  // one face of a collection: all its glyphs
    // SubsetProgram also serves to lift one face out of a collection. Listing every glyph id keeps
    // all of its outlines.
    for (long g = 0; g < Opened()->num_glyphs; ++g) glyphs.push_back(static_cast<ASUns32>(g));
  }
  return SubsetProgram(face_->file, face_->index, glyphs, unicodes);
}

// Makes the font descriptor as an indirect object of doc. name must be the same string as
// /BaseFont, subset tag included, and a null program gives a descriptor without an embedded file.
QPDFObjectHandle FontMaker::Descriptor(cos::CosDocument& doc, const std::string& name, QPDFObjectHandle program) {
  const SysFontRecord& r = face_->record;
  FT_Face face = Opened();
  // The bounding box comes from FreeType in font units and has to be scaled. The other metrics are
  // written from the record as they are.
  const double scale = 1000.0 / face->units_per_EM;
  QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
  d.replaceKey("/Type", Name("FontDescriptor"));
  d.replaceKey("/FontName", Name(name));
  // A composite font's glyphs are found by glyph id, never by a standard
  // encoding: it is symbolic.
  ASInt32 flags = r.flags;
  if (composite_) flags = (flags & ~kNonsymbolic) | kSymbolic;
  d.replaceKey("/Flags", Int(flags));
  d.replaceKey("/FontBBox", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                 Int(std::lround(face->bbox.xMin * scale)), Int(std::lround(face->bbox.yMin * scale)),
                                 Int(std::lround(face->bbox.xMax * scale)), Int(std::lround(face->bbox.yMax * scale))}));
  d.replaceKey("/ItalicAngle", Int(r.italicAngle));
  d.replaceKey("/Ascent", Int(r.ascent));
  d.replaceKey("/Descent", Int(r.descent));
  d.replaceKey("/CapHeight", Int(r.capHeight));
  d.replaceKey("/XHeight", Int(r.xHeight));
  d.replaceKey("/StemV", Int(r.stemV));
  if (r.avgWidth != 0) d.replaceKey("/AvgWidth", Int(r.avgWidth));
  if (r.maxWidth != 0) d.replaceKey("/MaxWidth", Int(r.maxWidth));
  if (!program.isNull()) {
    // An OpenType program with CFF outlines belongs under /FontFile3, where the stream's /Subtype
    // tells its format. TrueType programs go under /FontFile2.
    if (face_->cff) {
      program.getDict().replaceKey("/Subtype", Name("OpenType"));
      d.replaceKey("/FontFile3", program);
    } else {
      d.replaceKey("/FontFile2", program);
    }
  }
  return doc.MakeIndirect(d);
}

// Writes the CMap that lets readers turn codes back into text for copying and searching.
QPDFObjectHandle FontMaker::ToUnicode(cos::CosDocument& doc) {
  std::ostringstream out;
  out << "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n"
      << (composite_ ? "<0000> <FFFF>" : "<00> <FF>") << "\nendcodespacerange\n";
  // The entries are gathered first because each bfchar block states its count before its lines.
  // The pointers stay good, as used_ does not change while the lock is held.
  std::vector<std::pair<ASUns32, const std::u32string*>> entries;
  for (const auto& [code, used] : used_)
    if (!used.text.empty()) entries.emplace_back(code, &used.text);
  // A bfchar block may hold at most 100 entries, so 250 codes are written as blocks of 100, 100
  // and 50.
  for (std::size_t start = 0; start < entries.size(); start += 100) {
    const std::size_t count = std::min<std::size_t>(100, entries.size() - start);
    out << count << " beginbfchar\n";
    for (std::size_t i = start; i < start + count; ++i) {
      char hex[8];
      // The number of hex digits must match the code space written above: four for composite
      // codes, two for simple ones.
      std::snprintf(hex, sizeof hex, composite_ ? "%04X" : "%02X", entries[i].first);
      out << "<" << hex << "> <";
      AppendUtf16Hex(out, *entries[i].second);
      out << ">\n";
    }
    out << "endbfchar\n";
  }
  out << "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return FlateStream(doc, out.str());
}

// Rewrites the whole dictionary from used_ as it now stands. The dictionary object itself is kept
// and only its keys change, so references to it elsewhere in the document stay valid.
void FontMaker::Fill(cos::CosDocument& doc, Written& written, bool embed) {
  // With no codes recorded there is nothing to cut the program down to, so it goes in whole and
  // its name gets no tag.
  const bool subset = embed && (flags_ & kCreateSubset) != 0 && !used_.empty() && face_->Subsettable();
  const std::string name = BaseName(subset);
  QPDFObjectHandle program = embed ? FlateStream(doc, Program(subset)) : QPDFObjectHandle::newNull();
  QPDFObjectHandle dict = written.dict;
  // getKeys returns a copy of the key set, which makes it possible to remove keys during the loop.
  // Clearing them all keeps entries of an earlier write from lingering.
  for (const std::string& key : dict.getKeys()) dict.removeKey(key);
  dict.replaceKey("/Type", Name("Font"));
  dict.replaceKey("/BaseFont", Name(name));
  // The codes of a composite font are glyph ids, from which no reader could tell the text, so
  // ToUnicode does not depend on the creation flag there.
  const bool toUnicode = composite_ || (flags_ & kCreateToUnicode) != 0;
  if (composite_) {
    dict.replaceKey("/Subtype", Name("Type0"));
    dict.replaceKey("/Encoding", Name(Vertical() ? "Identity-V" : "Identity-H"));
    QPDFObjectHandle cid = QPDFObjectHandle::newDictionary();
    cid.replaceKey("/Type", Name("Font"));
    cid.replaceKey("/Subtype", Name(face_->cff ? "CIDFontType0" : "CIDFontType2"));
    cid.replaceKey("/BaseFont", Name(name));
    QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
    info.replaceKey("/Registry", QPDFObjectHandle::newString("Adobe"));
    info.replaceKey("/Ordering", QPDFObjectHandle::newString("Identity"));
    info.replaceKey("/Supplement", Int(0));
    cid.replaceKey("/CIDSystemInfo", info);
    cid.replaceKey("/FontDescriptor", Descriptor(doc, name, program));
    // Only CIDFontType2 has this entry. Identity suits it because the codes are glyph ids and
    // subsetting keeps the ids.
    if (!face_->cff) cid.replaceKey("/CIDToGIDMap", Name("Identity"));
    cid.replaceKey("/DW", Int(1000));
    QPDFObjectHandle widths = QPDFObjectHandle::newArray();
    QPDFObjectHandle run;
    ASUns32 next = 0;
    for (const auto& [code, used] : used_) {
      // Consecutive codes share one inner array. Codes 5, 6 and 9 give [5 [w5 w6] 9 [w9]]. run is
      // a handle to the array already placed in widths, so items appended later still reach it.
      if (run.isInitialized() && code == next) {
        run.appendItem(Int(Advance(used.glyph, false)));
      } else {
        widths.appendItem(Int(code));
        run = QPDFObjectHandle::newArray();
        run.appendItem(Int(Advance(used.glyph, false)));
        widths.appendItem(run);
      }
      next = code + 1;
    }
    if (widths.getArrayNItems() > 0) cid.replaceKey("/W", widths);
    if (Vertical()) {
      const int originY = face_->record.ascent;
      // Gives the default vertical position of the origin and the default advance. The advance is
      // negative because vertical text runs downwards.
      cid.replaceKey("/DW2", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{Int(originY), Int(-1000)}));
      QPDFObjectHandle w2 = QPDFObjectHandle::newArray();
      // Each code gets a range of its own, written as first, last, vertical advance, then the x
      // and y of the origin. Half the horizontal width centres the glyph on the line.
      for (const auto& [code, used] : used_) {
        w2.appendItem(Int(code));
        w2.appendItem(Int(code));
        w2.appendItem(Int(-Advance(used.glyph, true)));
        w2.appendItem(Int(Advance(used.glyph, false) / 2));
        w2.appendItem(Int(originY));
      }
      if (w2.getArrayNItems() > 0) cid.replaceKey("/W2", w2);
    }
    dict.replaceKey("/DescendantFonts",
                    QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{doc.MakeIndirect(cid)}));
  } else {
    dict.replaceKey("/Subtype", Name(face_->cff ? "Type1" : "TrueType"));
    unsigned first = 32, last = 255;
    // used_ is sorted, so its ends are the lowest and highest code. Codes 65 and 97 alone give
    // /FirstChar 65, /LastChar 97 and 33 widths.
    if (!used_.empty()) {
      first = used_.begin()->first;
      last = used_.rbegin()->first;
    }
    dict.replaceKey("/FirstChar", Int(first));
    dict.replaceKey("/LastChar", Int(last));
    QPDFObjectHandle widths = QPDFObjectHandle::newArray();
    for (unsigned code = first; code <= last; ++code) {
      auto found = used_.find(code);
      ASUns32 glyph = found != used_.end() ? found->second.glyph : 0;
      if (found == used_.end()) {
        // /Widths may have no gaps, so codes inside the range that were not recorded are looked up
        // here, and those without a glyph get 0.
        const char32_t c = face_->symbolic ? code : WinAnsiUnicode(code);
        glyph = c != 0 ? GlyphOf(c) : 0;
      }
      widths.appendItem(Int(glyph != 0 ? Advance(glyph, false) : 0));
    }
    dict.replaceKey("/Widths", doc.MakeIndirect(widths));
    // A symbolic font names no encoding, which leaves readers to its built-in one.
    if (!face_->symbolic) dict.replaceKey("/Encoding", Name("WinAnsiEncoding"));
    dict.replaceKey("/FontDescriptor", Descriptor(doc, name, program));
  }
  if (toUnicode && !used_.empty()) dict.replaceKey("/ToUnicode", ToUnicode(doc));
  doc.MarkChanged(dict.getObjGen());
  // Complete compares these two values with the current state to decide whether another write is
  // needed.
  written.embedded = embed;
  written.glyphsWritten = used_.size();
}

int FontMaker::CodeWidth(ASUns32 code) {
  std::lock_guard<std::mutex> lock(mutex_);
  ASUns32 glyph = 0;
  if (composite_) {
    glyph = code;
  } else {
    glyph = CodeGlyph(code);
  }
  // Glyph 0 counts as no glyph, so a caller can tell a missing code (-1) from a glyph whose width
  // is 0.
  if (glyph == 0 || glyph >= static_cast<ASUns32>(Opened()->num_glyphs)) return -1;
  return Advance(glyph, false);
}

void FontMaker::EmbedInto(cos::CosDocument& doc, QPDFObjectHandle dict, bool whole) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!face_->Embeddable()) cos::Fail(kErrFontNotEmbeddable, face_->name);
  const bool subset = !whole && !used_.empty() && face_->Subsettable();
  // The program is built before the dictionary is touched, so an unreadable file or a failed
  // subset raises its error with the dictionary as it was.
  QPDFObjectHandle program = FlateStream(doc, Program(subset));
  if (face_->cff) program.getDict().replaceKey("/Subtype", Name("OpenType"));
  std::string base = dict.getKey("/BaseFont").isName() ? dict.getKey("/BaseFont").getName().substr(1) : face_->name;
  // Drops a subset tag the name already carries, so ABCDEF+Name becomes Name and does not end up
  // with two tags.
  if (base.size() > 7 && base[6] == '+') base = base.substr(7);
  const std::string name = subset ? SubsetTag() + "+" + base : base;
  dict.replaceKey("/BaseFont", Name(name));
  // A TrueType program under a Type1 font: readers take the program's kind from the subtype.
  if (!face_->cff) dict.replaceKey("/Subtype", Name("TrueType"));
  // Widths already present are kept because the document's text was laid out with them. Only a
  // font without any gets them measured from the program.
  if (!dict.getKey("/Widths").isArray()) {
    unsigned first = 32, last = 255;
    if (!used_.empty()) {
      first = used_.begin()->first;
      last = used_.rbegin()->first;
    }
    QPDFObjectHandle widths = QPDFObjectHandle::newArray();
    for (unsigned code = first; code <= last; ++code) {
      const ASUns32 glyph = CodeGlyph(code);
      widths.appendItem(Int(glyph != 0 ? Advance(glyph, false) : 0));
    }
    dict.replaceKey("/FirstChar", Int(first));
    dict.replaceKey("/LastChar", Int(last));
    dict.replaceKey("/Widths", widths);
  }
  QPDFObjectHandle given = dict.getKey("/Encoding");
  const bool overBuiltIn = given.isDictionary() && given.getKey("/BaseEncoding").isNull();
  if (codeGlyphs_ != nullptr && face_->cff && (given.isNull() || overBuiltIn)) {
    // The codes were read in the font's own encoding, which not every
    // reader takes from an OpenType program, and which the program may not
    // hold: the glyphs of the codes shown are named, beside the font's own
    // /Differences (without any, only those StandardEncoding names
    // otherwise).
    FT_Face face = Opened();
    const EncodingTable& standard = TableOf(BaseEncoding::Standard);
    Encoding own;
    if (overBuiltIn) own.ApplyDifferences(DifferencesOf(given.getKey("/Differences")));
    QPDFObjectHandle differences = QPDFObjectHandle::newArray();
    // No code equals 256, so the first name written is always preceded by its code. After that a
    // number appears only where the run breaks: names at 65, 66 and 70 give [65 /A /B 70 /F].
    ASUns32 next = 256;
    char glyphName[128];
    for (ASUns32 code = 0; code < 256; ++code) {
      std::string name = own.NameOf(static_cast<std::uint8_t>(code));
      const ASUns32 glyph = (*codeGlyphs_)[code];
      // A name from the font's own differences comes first. Otherwise the program's glyph name is
      // used, for recorded codes or for all when none were recorded, and left out where
      // StandardEncoding already says the same and the font had no encoding dictionary.
      if (name.empty() && glyph != 0 && (used_.empty() || used_.count(code) != 0) && FT_HAS_GLYPH_NAMES(face) &&
          FT_Get_Glyph_Name(face, glyph, glyphName, sizeof glyphName) == 0 &&
          (overBuiltIn || standard[code] == nullptr || std::string_view(standard[code]) != glyphName))
        name = glyphName;
      if (name.empty()) continue;
      if (code != next) differences.appendItem(Int(code));
      differences.appendItem(Name(name));
      next = code + 1;
    }
    if (differences.getArrayNItems() > 0) {
      QPDFObjectHandle encoding = QPDFObjectHandle::newDictionary();
      encoding.replaceKey("/Type", Name("Encoding"));
      encoding.replaceKey("/Differences", differences);
      dict.replaceKey("/Encoding", encoding);
    }
  }
  QPDFObjectHandle descriptor = dict.getKey("/FontDescriptor");
  if (descriptor.isDictionary()) {
    descriptor.replaceKey("/FontName", Name(name));
    // A descriptor should hold just one program, so all three possible keys are cleared before the
    // one that fits this face is set.
    for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"}) descriptor.removeKey(key);
    descriptor.replaceKey(face_->cff ? "/FontFile3" : "/FontFile2", program);
    doc.MarkChanged(descriptor);
  } else {
    dict.replaceKey("/FontDescriptor", Descriptor(doc, name, program));
  }
  doc.MarkChanged(dict);
}

QPDFObjectHandle FontMaker::DictIn(cos::CosDocument& doc) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Indexing the map creates the entry, and WroteInto counts entries.
  Written& written = written_[doc.Id()];
  if (!written.dict.isInitialized() || written.dict.isNull()) {
    written.dict = doc.MakeIndirect(QPDFObjectHandle::newDictionary());
    // embed is false, so this first write needs no embedding permission. A later Complete can add
    // the program to the same dictionary.
    Fill(doc, written, false);
  }
  return written.dict;
}

bool FontMaker::WroteInto(ASUns32 docId) {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_.count(docId) != 0;
}

bool FontMaker::Embedded(ASUns32 docId) const {
  auto found = written_.find(docId);
  return found != written_.end() && found->second.embedded;
}

QPDFObjectHandle FontMaker::Complete(cos::CosDocument& doc, Completion completion, bool* wrote) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool never = (flags_ & kCreateNeverEmbed) != 0;
  // The never-embed bit outranks both ways of asking. kProgram embeds only together with the embed
  // bit, kEmbedNow without it, and kMetrics does not ask at all.
  bool embed = !never && (completion == Completion::kEmbedNow ||
                          (completion == Completion::kProgram && (flags_ & kCreateEmbed) != 0));
  // Checked before the entry in written_ is made, so a refused call changes neither the document
  // nor the maker.
  if (embed && !face_->Embeddable()) cos::Fail(kErrFontNotEmbeddable, face_->name);
  Written& written = written_[doc.Id()];
  const bool fresh = !written.dict.isInitialized() || written.dict.isNull();
  if (fresh) written.dict = doc.MakeIndirect(QPDFObjectHandle::newDictionary());
  embed = embed || written.embedded;  // once embedded, a font stays so
  // used_ only gains codes, so a different count means new ones since the last write. The starting
  // value of glyphsWritten matches no real count.
  const bool write = fresh || written.glyphsWritten != used_.size() || written.embedded != embed;
  if (write) Fill(doc, written, embed);
  if (wrote != nullptr) *wrote = write;
  return written.dict;
}

}  // namespace kestrel::engine::fonts
