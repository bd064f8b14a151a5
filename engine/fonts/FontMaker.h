// Fonts made from a system font: the codes a text takes in them, and the
// font dictionary, widths, ToUnicode CMap and (subset) program written into
// a document.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include <qpdf/QPDFObjectHandle.hh>

#include "engine/cos/CosInternal.h"
#include "engine/fonts/Encodings.h"
#include "engine/fonts/SysFonts.h"

namespace kestrel::engine::fonts {

class FontMaker {
 public:
  // flags: the creation-flag word (KestrelSysFontTypes.h). composite makes a
  // Type0 font; the writing mode of the face chooses Identity-H or -V.
  FontMaker(std::shared_ptr<SysFace> face, ASUns32 flags, bool composite, bool vertical = false);

  const SysFace& Face() const { return *face_; }
  ASUns32 Flags() const { return flags_; }
  bool Composite() const { return composite_; }
  bool Vertical() const { return composite_ && vertical_; }

  // Whether every character of text (UTF-16) can be shown: in the encoding
  // and the program for a simple font, in the program's cmap for a
  // composite one. When not, *firstBad is the index (in UTF-16 units) of the
  // first character that cannot.
  bool Representable(std::u16string_view text, ASInt32* firstBad);
  // The codes of text (one byte a character, or two for a composite font),
  // recording the glyphs used. Characters that cannot be shown are skipped.
  std::string Encode(std::u16string_view text);
  // Records one code as shown (a code of Encode's).
  void Use(ASUns32 code);
  // Records a composite font's code (its glyph) as shown for text, which
  // its ToUnicode entry then gives (a shaped glyph's characters).
  void UseGlyph(ASUns32 code, std::u32string text);
  // What a code recorded as shown stands for (empty when not recorded).
  std::u32string UsedText(ASUns32 code);

  // The font's dictionary in doc: written on first use, then rewritten with
  // the widths, ToUnicode CMap and program of the glyphs used so far.
  // kMetrics writes widths and ToUnicode only (a program written before
  // stays); kProgram also embeds when the font's embed bit is set; kEmbedNow
  // embeds whatever the bits say, but for the never-embed bit. A face whose
  // licence forbids embedding raises kErrFontNotEmbeddable when embedding
  // is asked for, with the dictionary left as it was. *wrote tells whether
  // the dictionary was written. Needs doc's lock held.
  enum class Completion { kMetrics, kProgram, kEmbedNow };
  QPDFObjectHandle Complete(cos::CosDocument& doc, Completion completion, bool* wrote = nullptr);
  // The dictionary in doc, written (without a program) when it is not there yet.
  QPDFObjectHandle DictIn(cos::CosDocument& doc);
  bool Embedded(ASUns32 docId) const;
  // Whether it wrote a dictionary into the Cos document docId.
  bool WroteInto(ASUns32 docId);

  // The encoding Use, CodeWidth and EmbedInto read a simple font's codes
  // in (WinAnsiEncoding unless told): a document's font keeps its own.
  void ReadCodesIn(BaseEncoding encoding);
  // Reads those codes as the program itself maps them, as readers do for a
  // font that names no encoding: through a CFF program's built-in encoding,
  // or a symbolic TrueType program's (3,0) or (1,0) cmap. False, and the
  // codes read as before, when the program maps no codes of its own.
  bool ReadCodesInProgram();
  // Reads the codes names gives a name as those glyphs (a font's /Encoding
  // with /Differences, or a base encoding other than WinAnsi and Standard),
  // as readers find a named glyph: by name in a CFF program, else by the
  // name's character in the program's cmap (and the other way as a last
  // try). Codes without a name show the program's own glyphs when
  // overProgram and the program maps codes of its own, else none.
  void ReadCodesNamed(const Encoding& names, bool overProgram);
  // The width of a code's glyph (1000 units per em), or -1 when the code
  // names no glyph of the program.
  int CodeWidth(ASUns32 code);
  // Gives a simple font dictionary of doc that has no program this face's,
  // for the codes recorded with Use: subset unless whole, its widths kept
  // (written from the program when it has none), a descriptor made when
  // it has none. Needs doc's lock held.
  void EmbedInto(cos::CosDocument& doc, QPDFObjectHandle dict, bool whole);

 private:
  struct Used {
    ASUns32 glyph = 0;
    std::u32string text;  // what the code shows
  };
  struct Written {
    QPDFObjectHandle dict;
    bool embedded = false;
    std::size_t glyphsWritten = static_cast<std::size_t>(-1);
  };

  FT_Face Opened();
  char32_t CodeUnicode(ASUns32 code) const;
  // The glyph of a simple font's code, as its codes are read; 0 for none.
  ASUns32 CodeGlyph(ASUns32 code);
  ASUns32 GlyphOf(char32_t c);
  bool CodeOf(char32_t c, ASUns32* code, ASUns32* glyph);
  int Advance(ASUns32 glyph, bool vertical);
  std::string SubsetTag() const;
  std::string BaseName(bool subset) const;
  std::string Program(bool subset);
  QPDFObjectHandle Descriptor(cos::CosDocument& doc, const std::string& name, QPDFObjectHandle program);
  QPDFObjectHandle ToUnicode(cos::CosDocument& doc);
  void Fill(cos::CosDocument& doc, Written& written, bool embed);

  std::shared_ptr<SysFace> face_;
  ASUns32 flags_;
  bool composite_;
  bool vertical_;
  // The Unicode of each code in the encoding codes are read in; null for WinAnsiEncoding.
  const std::array<char32_t, 256>* codeUnicode_ = nullptr;
  // Set by ReadCodesInProgram: the program's own glyph of each code, and
  // the character (or cmap key) each stands for.
  std::unique_ptr<std::array<ASUns32, 256>> codeGlyphs_;
  std::array<char32_t, 256> codeTexts_{};
  // A maker outlives the thread that made it (a document may complete its
  // font on another thread), so it opens its face with a FreeType library
  // of its own, not the thread's; the face goes first.
  struct LibraryCloser {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
  };
  std::unique_ptr<FT_LibraryRec_, LibraryCloser> library_;
  FaceHolder opened_;
  std::mutex mutex_;  // one font may be completed in two documents at once
  std::map<ASUns32, Used> used_;  // by code
  std::map<ASUns32, Written> written_;  // by Cos document id
};

// Gives a simple font dictionary of doc without a program its system
// font's, subset to codes unless whole; the reason it was left out, or 0.
ASErrorCode EmbedOneFont(cos::CosDocument& doc, QPDFObjectHandle dict, const std::set<unsigned>& codes, bool whole);

// The Unicode of a WinAnsiEncoding code, or 0 for an undefined one.
char32_t WinAnsiUnicode(unsigned code);

}  // namespace kestrel::engine::fonts
