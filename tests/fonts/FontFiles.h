// Documents with fonts of every kind, made with qpdf's library from the
// font files the system has, for the font tests and the benchmark.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fontfiles {

// Builds a one-page PDF in memory with qpdf, in which ten fonts of different kinds each draw a
// short string, and saves it. WriteAllKinds reads font programs from disk, and the big-endian
// helpers cut out or relabel a table where a kind needs it. Each program is wrapped in a
// descriptor and a font dictionary and handed to Builder, which gathers fonts and page content
// until Write puts the page together, so Write comes after the last AddFont. A font file that
// cannot be opened or a table that is not found ends the work with an exception.
inline const std::string kType1 = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1";
inline const std::string kOpenTypeCFF = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
inline const std::string kTrueType = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Binary mode keeps the bytes of a font program as they are on disk. An empty file gives an empty
// string, not an error.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Each byte goes through uint8_t first because char may be signed: a byte 0xE9 would otherwise
// widen to 0xFFFFFFE9 and overwrite the higher bytes. The bytes 00 01 02 03 give 0x00010203. The
// caller must keep at + 3 inside the string.
inline std::uint32_t Be32(const std::string& b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
}
// The two-byte form of Be32, with the same need for unsigned bytes: 01 02 gives 258.
inline std::uint16_t Be16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}

// Offset and length of a table of an OpenType or TrueType file.
inline std::pair<std::size_t, std::size_t> FindTable(const std::string& font, const char* tag) {
  // The table count follows the four-byte version at the start of the file.
  const std::uint16_t count = Be16(font, 4);
  for (std::uint16_t i = 0; i < count; ++i) {
    // The header takes 12 bytes and each record 16: tag, checksum, offset, length. Record 2 starts
    // at 44, so its offset is read at 52 and its length at 56.
    const std::size_t record = 12 + 16u * i;
    // Four bytes are compared with the whole tag, so a tag must be given with its padding: "CFF "
    // matches, "CFF" would not.
    if (font.compare(record, 4, tag) == 0) return {Be32(font, record + 8), Be32(font, record + 12)};
  }
  throw std::runtime_error(std::string("no table ") + tag);
}

// The bare CFF program of an OpenType font.
inline std::string CFFOf(const std::string& otf) {
  // Table offsets count from the start of the file, so they serve directly as positions in the
  // string.
  const auto [offset, length] = FindTable(otf, "CFF ");
  return otf.substr(offset, length);
}

// A TrueType font whose Unicode cmap is relabelled (3,0): a symbolic font
// whose codes are the characters' own.
inline std::string SymbolicTrueType(std::string ttf) {
  // The string came in by value, so the bytes changed below are a copy and the caller's font stays
  // as it was.
  const auto [offset, length] = FindTable(ttf, "cmap");
  (void)length;
  const std::uint16_t tables = Be16(ttf, offset + 2);
  for (std::uint16_t i = 0; i < tables; ++i) {
    // The cmap header is four bytes, version and count, and each record eight: platform, encoding
    // and a four-byte offset. With the table at 1000, the second record starts at 1012.
    const std::size_t record = offset + 4 + 8u * i;
    // The encoding is a two-byte number known to be 1 here, so clearing its low byte makes it 0.
    // The mapping itself is untouched: code 65 still leads to the glyph of "A".
    if (Be16(ttf, record) == 3 && Be16(ttf, record + 2) == 1) ttf[record + 3] = 0;
  }
  return ttf;
}

// A PDF with one page that shows, in each font, the text given for it.
class Builder {
 public:
  // The document must exist before any object is made in it; emptyPDF gives one without pages.
  Builder() {
    pdf_.emptyPDF();
    fonts_ = QPDFObjectHandle::newDictionary();
  }
  QPDF& Pdf() { return pdf_; }

  // Makes a stream in the document and copies the keys of `dict` into the stream's own dictionary,
  // such as the /Subtype a /FontFile3 needs. /Length need not be given, as qpdf writes it.
  QPDFObjectHandle Stream(const std::string& data, const std::string& dict = "<< >>") {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf_, data);
    QPDFObjectHandle extra = QPDFObjectHandle::parse(dict);
    for (const auto& key : extra.getKeys()) stream.getDict().replaceKey(key, extra.getKey(key));
    return stream;
  }
  // The handle returned refers to the object held by the document, so a later replaceKey through
  // it, such as adding the font file to a descriptor, changes what gets written.
  QPDFObjectHandle Indirect(const std::string& text) { return pdf_.makeIndirectObject(QPDFObjectHandle::parse(text)); }

  // Adds a font under /Fn; shows `shown` (a PDF string operand) with it.
  void AddFont(const std::string& name, QPDFObjectHandle font, const std::string& shown) {
    // A direct dictionary is given an object of its own, so the page's resources hold a reference
    // to the font.
    if (!font.isIndirect()) font = pdf_.makeIndirectObject(font);
    fonts_.replaceKey("/" + name, font);
    // BT resets the text position, so each Td counts from the page's origin. The lines go down by
    // 20: F1 at 760, F2 at 740, F10 at 580. The name in Tf must be the key put into fonts_ above.
    content_ += "BT /" + name + " 12 Tf 72 " + std::to_string(760 - 20 * count_++) + " Td " + shown + " Tj ET\n";
  }

  // The content stream takes the text gathered so far, so a font added after this call would not
  // be shown on the page.
  void Write(const std::string& path) {
    QPDFPageDocumentHelper pages(pdf_);
    QPDFObjectHandle page = pdf_.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts_);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf_, content_));
    // False appends the page instead of putting it first.
    pages.addPage(page, false);
    QPDFWriter writer(pdf_, path.c_str());
    // A fixed file ID keeps the output from differing between runs for that reason; it must be set
    // before write().
    writer.setStaticID(true);
    writer.write();
  }

 private:
  // Declared before the handle below, so it is built first and destroyed last.
  QPDF pdf_;
  QPDFObjectHandle fonts_;
  std::string content_;
  int count_ = 0;
};

// Both ends count: 32 to 126 gives 95 numbers, which is what /Widths needs for that /FirstChar and
// /LastChar. With first above last the array is empty.
inline std::string WidthsOf(int first, int last, int width) {
  std::string text = "[";
  for (int c = first; c <= last; ++c) text += std::to_string(width) + " ";
  return text + "]";
}

// One font of each kind the engine reads, in the order F1 ...:
//   F1 Helvetica (standard 14, WinAnsi), F2 embedded Type 1 with
//   /Differences, F3 TrueType (WinAnsi), F4 Type1C, F5 OpenType (CFF),
//   F6 Type0 Identity-H over TrueType with ToUnicode, F7 Type 3,
//   F8 symbolic TrueType, F9 Type0 with a predefined CMap of 1- and 2-byte
//   codes (not embedded), F10 Type0 Identity-V.
inline void WriteAllKinds(const std::string& path) {
  Builder b;
  b.AddFont("F1", QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"),
            "(Hello)");
  {
    QPDFObjectHandle file = b.Stream(ReadFile(kType1));
    // /MissingWidth differs from the 500 of /Widths, so a reader that confuses the two shows it:
    // code 127, past /LastChar, must give 250.
    QPDFObjectHandle descriptor = b.Indirect(
        "<< /Type /FontDescriptor /FontName /NimbusRoman-Regular /Flags 34 /FontBBox [-168 -281 1000 924] "
        "/ItalicAngle 0 /Ascent 683 /Descent -217 /CapHeight 662 /StemV 84 /MissingWidth 250 >>");
    // A stream is written as an object of its own, so it is attached by handle and not in the
    // parsed text.
    descriptor.replaceKey("/FontFile", file);
    // /Differences starts at 65 and counts on: 65 is B and 66 is C, while 67 keeps the C of
    // WinAnsi. The text "ABC" therefore reads "BCC".
    QPDFObjectHandle font = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusRoman-Regular /FirstChar 32 /LastChar 126 "
        "/Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [ 65 /B /C ] >> >>");
    font.replaceKey("/FontDescriptor", descriptor);
    font.replaceKey("/Widths", QPDFObjectHandle::parse(WidthsOf(32, 126, 500)));
    b.AddFont("F2", font, "(ABC)");
  }
  {
    QPDFObjectHandle file = b.Stream(ReadFile(kTrueType));
    QPDFObjectHandle descriptor = b.Indirect(
        "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
        "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 >>");
    descriptor.replaceKey("/FontFile2", file);
    // Without /Widths the advances have to come from the font program.
    QPDFObjectHandle font = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding >>");
    font.replaceKey("/FontDescriptor", descriptor);
    b.AddFont("F3", font, "(World)");
  }
  const std::string otf = ReadFile(kOpenTypeCFF);
  // Both fonts carry the same outlines, once as the bare CFF table and once as the whole OpenType
  // file, so their glyphs and widths must agree.
  for (const auto& [name, kind] : std::vector<std::pair<std::string, std::string>>{{"F4", "Type1C"}, {"F5", "OpenType"}}) {
    QPDFObjectHandle file = b.Stream(kind == "Type1C" ? CFFOf(otf) : otf, "<< /Subtype /" + kind + " >>");
    QPDFObjectHandle descriptor = b.Indirect(
        "<< /Type /FontDescriptor /FontName /NimbusSans-Regular /Flags 32 /FontBBox [-210 -299 1032 1075] "
        "/ItalicAngle 0 /Ascent 729 /Descent -218 /CapHeight 729 /StemV 85 >>");
    descriptor.replaceKey("/FontFile3", file);
    QPDFObjectHandle font = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /Encoding /WinAnsiEncoding >>");
    font.replaceKey("/FontDescriptor", descriptor);
    b.AddFont(name, font, "(Fonts)");
  }
  {
    QPDFObjectHandle file = b.Stream(ReadFile(kTrueType));
    QPDFObjectHandle descriptor = b.Indirect(
        "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
        "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 >>");
    descriptor.replaceKey("/FontFile2", file);
    // /W has two forms: 36 [ 684 686 ] gives widths to CIDs 36 and 37, and 40 42 700 gives one
    // width to 40, 41 and 42. CIDs 38 and 39 and those from 43 on fall back to /DW, 600.
    QPDFObjectHandle cid = b.Indirect(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDToGIDMap /Identity "
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 "
        "/W [ 36 [ 684 686 ] 40 42 700 ] >>");
    cid.replaceKey("/FontDescriptor", descriptor);
    // Code 0024 is A and 0025 a surrogate pair, U+1D400. The first range counts on from C, so 0028
    // is E; the second takes its texts from an array, so 0029 is "fl" and 002A is X.
    QPDFObjectHandle toUnicode = b.Stream(
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test-UCS def /CMapType 2 def\n"
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
        "2 beginbfchar <0024> <0041> <0025> <D835DC00> endbfchar\n"
        "2 beginbfrange <0026> <0028> <0043> <0029> <002A> [<0066006C> <0058>] endbfrange\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end\n");
    QPDFObjectHandle font = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H >>");
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cid}));
    font.replaceKey("/ToUnicode", toUnicode);
    b.AddFont("F6", font, "<00240025002600270028>");
  }
  {
    QPDFObjectHandle glyph = b.Stream("500 0 0 0 500 700 d1 0 0 500 700 re f");
    QPDFObjectHandle procs = QPDFObjectHandle::newDictionary();
    procs.replaceKey("/square", glyph);
    // Type 3 widths are in glyph space and go through /FontMatrix: 500 * 0.002 is 1 text unit, or
    // 1000 thousandths, and 250 gives 500. Both codes name the same procedure, and the name tells
    // no character.
    QPDFObjectHandle font = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type3 /Name /Squares /FontBBox [0 0 500 700] /FontMatrix [0.002 0 0 0.002 0 0] "
        "/FirstChar 97 /LastChar 98 /Widths [ 500 250 ] /Resources << >> "
        "/Encoding << /Type /Encoding /Differences [ 97 /square /square ] >> >>");
    font.replaceKey("/CharProcs", procs);
    b.AddFont("F7", font, "(ab)");
  }
  {
    QPDFObjectHandle file = b.Stream(SymbolicTrueType(ReadFile(kTrueType)));
    QPDFObjectHandle descriptor = b.Indirect(
        "<< /Type /FontDescriptor /FontName /DejaVuSymbolic /Flags 4 /FontBBox [-1021 -463 1793 1232] "
        "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 >>");
    descriptor.replaceKey("/FontFile2", file);
    // There is no /Encoding, so the codes have to find their glyphs through the relabelled cmap.
    QPDFObjectHandle font = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSymbolic /FirstChar 65 /LastChar 67 /Widths [ 684 686 698 ] >>");
    font.replaceKey("/FontDescriptor", descriptor);
    b.AddFont("F8", font, "(ABC)");
  }
  {
    QPDFObjectHandle descriptor = b.Indirect(
        "<< /Type /FontDescriptor /FontName /Ryumin-Light /Flags 4 /FontBBox [-170 -331 1024 903] "
        "/ItalicAngle 0 /Ascent 723 /Descent -241 /CapHeight 709 /StemV 69 >>");
    // CIDs 231 to 632 are 500 wide, CID 60000 is 333 and the others take /DW. So "A", CID 264, is
    // 500 wide and the hiragana, CID 842, is 1000.
    QPDFObjectHandle cid = b.Indirect(
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Ryumin-Light "
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /DW 1000 "
        "/W [ 231 632 500 60000 [ 333 ] ] >>");  // CIDs far apart
    cid.replaceKey("/FontDescriptor", descriptor);
    QPDFObjectHandle font = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin-Light-90ms-RKSJ-H /Encoding /90ms-RKSJ-H >>");
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cid}));
    // "AB", then the two-byte codes of two kana (hiragana a, katakana a).
    b.AddFont("F9", font, "<4142829F8341>");
  }
  {
    // Vertical metrics: /W2 gives CID 843 an advance of -500 and the origin (500, 880). CID 844
    // has no entry and takes the -1000 of /DW2. The text shown is these two, 034B and 034C in hex.
    QPDFObjectHandle cid = b.Indirect(
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Ryumin-Light "
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /DW 1000 "
        "/DW2 [ 880 -1000 ] /W2 [ 843 [ -500 500 880 ] ] >>");
    QPDFObjectHandle font = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin-Light-Identity-V /Encoding /Identity-V >>");
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cid}));
    b.AddFont("F10", font, "<034B034C>");
  }
  b.Write(path);
}

}  // namespace fontfiles
