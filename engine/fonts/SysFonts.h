// The engine's list of system fonts: one entry per installed face (and the
// standard 14 under their own names), each with its attribute record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/color/ContentObjects.h"
#include "engine/include/KestrelSysFontTypes.h"

namespace kestrel::engine::fonts {

// The 108-byte attribute record, as the slots exchange it.
struct SysFontRecord {
  ASAtom name = ASAtomNull;
  ASAtom type = ASAtomNull;
  ASAtom charSet = ASAtomNull;
  ASAtom encoding = ASAtomNull;
  ASInt32 flags = 0;
  std::uint8_t engineData[16] = {};
  ASInt16 missingWidth = 0, stemV = 0, stemH = 0, capHeight = 0, xHeight = 0, ascent = 0, descent = 0,
          leading = 0, maxWidth = 0, avgWidth = 0, italicAngle = 0;
  ASInt16 reserved = 0;
  ASAtom cidFontType = ASAtomNull;
  ASInt16 writingMode = 0;
  std::uint8_t engineTail[42] = {};
};
static_assert(sizeof(SysFontRecord) == 108, "the attribute record is 108 bytes");

// Descriptor flags (ISO 32000 font descriptor /Flags).
enum DescriptorFlag : ASInt32 {
  kFixedPitch = 1,
  kSerif = 2,
  kSymbolic = 4,
  kScript = 8,
  kNonsymbolic = 32,
  kItalic = 64,
};

class SysFace : public content::ContentObject {
 public:
  std::string file;
  int index = 0;
  std::string name;    // the PostScript name, or the standard name
  std::string family;  // fontconfig's (or FreeType's) family name
  bool bold = false;
  bool italic = false;
  bool cff = false;        // CFF outlines (else glyf)
  bool cjk = false;        // covers CJK ideographs or kana
  bool vertical = false;   // has vertical metrics
  bool symbolic = false;   // no Unicode cmap, or a symbol font
  std::uint16_t fsType = 0;  // the OS/2 embedding bits
  SysFontRecord record;
  PDSysFont handle = nullptr;
  // The vertical Type0 twin of a CJK face, made on first request.
  std::shared_ptr<SysFace> verticalTwin;
  PDSysFont verticalHandle = nullptr;
  // Reads font files only: no qpdf object of any document.
  NotAHolder notAHolder;

  // Whether the licence allows embedding the outlines: not restricted (bit
  // 1 alone), and not limited to the face's bitmaps (bit 9).
  bool Embeddable() const { return (fsType & 0x000F) != 0x0002 && (fsType & 0x0200) == 0; }
  // Whether the licence allows embedding a subset (bit 8 asks for the whole program).
  bool Subsettable() const { return (fsType & 0x0100) == 0; }
  bool Composite() const { return record.type == Atom("Type0"); }
};

// The list, made on first use.
const std::vector<std::shared_ptr<SysFace>>& AllSysFaces();
// The face of a handle; raises kErrBadParameter for one that is not a system font.
std::shared_ptr<SysFace> FaceOf(PDSysFont font);
// The system font mode 4 finds for a name (see the catalogue), or null.
std::shared_ptr<SysFace> FindSysFace(const std::string& name, bool vertical);
// The face of the system font whose PostScript name is given, standard names included, or null.
std::shared_ptr<SysFace> FindSysFaceByPostScriptName(const std::string& name);

// The calling thread's FreeType library.
FT_Library ThreadFreeType();
// A face opened from its file; closed when the holder goes.
struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FaceHolder = std::unique_ptr<FT_FaceRec_, FaceCloser>;
// Fails (cos::Fail, inside cos::Run) with kErrFontProgram when it cannot be read.
// library: FreeType's library to open it with (the calling thread's when null).
FaceHolder OpenFace(const SysFace& face, FT_Library library = nullptr);

}  // namespace kestrel::engine::fonts
