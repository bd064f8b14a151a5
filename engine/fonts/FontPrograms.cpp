// Font programs through FreeType. Each thread has a FreeType library of its
// own (FreeType's objects are not shared between threads); a program's face
// lives only while it is read, and what it tells is kept as plain data,
// unless it is kept for drawing on a library of its own.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TYPE1_TABLES_H
#include FT_CID_H
#include FT_FONT_FORMATS_H
#include FT_ADVANCES_H

#include <memory>
#include <vector>

#include "engine/Limits.h"
#include "engine/fonts/FontData.h"

namespace kestrel::engine::fonts {
namespace {

class ThreadFreeType {
 public:
  ~ThreadFreeType() {
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  FT_Library Get() {
    if (library_ == nullptr && FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    return library_;
  }

 private:
  FT_Library library_ = nullptr;
};

FT_Library FreeTypeOfThread() {
  thread_local ThreadFreeType freetype;
  return freetype.Get();
}

struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Face = std::unique_ptr<FT_FaceRec_, FaceCloser>;

Face OpenFace(const std::string& bytes) {
  FT_Library library = FreeTypeOfThread();
  if (library == nullptr || bytes.empty()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()),
                         0, &face) != 0) {
    return nullptr;
  }
  return Face(face);
}

void ReadCmaps(FT_Face face, Program& program) {
  for (FT_Int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap map = face->charmaps[i];
    std::unordered_map<std::uint32_t, std::uint32_t>* into = nullptr;
    if (map->platform_id == 3 && (map->encoding_id == 1 || map->encoding_id == 10)) into = &program.unicodeCmap;
    if (map->platform_id == 3 && map->encoding_id == 0) into = &program.symbolCmap;
    if (map->platform_id == 1 && map->encoding_id == 0) into = &program.macCmap;
    if (into == nullptr || FT_Set_Charmap(face, map) != 0) continue;
    FT_UInt glyph = 0;
    for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0; code = FT_Get_Next_Char(face, code, &glyph)) {
      into->emplace(static_cast<std::uint32_t>(code), glyph);
      if (into->size() > static_cast<std::size_t>(limits::kMaxGlyphsPerFont)) break;
    }
  }
}

void ReadBuiltInEncoding(FT_Face face, Program& program) {
  // FreeType gives a Type 1 or CFF program's own encoding as its custom
  // (or standard, or expert) charmap; that of an OpenType program's CFF
  // counts only when it maps a code.
  for (FT_Encoding encoding : {FT_ENCODING_ADOBE_CUSTOM, FT_ENCODING_ADOBE_STANDARD, FT_ENCODING_ADOBE_EXPERT}) {
    if (FT_Select_Charmap(face, encoding) != 0) continue;
    bool any = false;
    for (unsigned code = 0; code < 256; ++code) {
      program.builtIn[code] = FT_Get_Char_Index(face, code);
      any = any || program.builtIn[code] != 0;
    }
    program.hasBuiltIn = any || program.kind != ProgramKind::kOpenType;
    if (!program.hasBuiltIn) program.builtIn.fill(0);
    return;
  }
}

}  // namespace

SpareFace::~SpareFace() {
  if (face_ != nullptr) FT_Done_Face(face_);
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

bool SpareFace::Open(std::shared_ptr<const std::string> bytes) {
  bytes_ = std::move(bytes);
  if (bytes_ == nullptr || bytes_->empty() || FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    return false;
  }
  if (FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes_->data()),
                         static_cast<FT_Long>(bytes_->size()), 0, &face_) != 0) {
    face_ = nullptr;
    return false;
  }
  return true;
}

bool SpareFace::Take(FT_LibraryRec_*& library, FT_FaceRec_*& face) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (face_ == nullptr) return false;
  library = library_;
  face = face_;
  library_ = nullptr;
  face_ = nullptr;
  return true;
}

Program ReadProgram(std::shared_ptr<const std::string> bytes, ProgramKind kind, bool keepFace, bool advances) {
  Program program;
  if (bytes == nullptr || bytes->size() > limits::kMaxFontProgramBytes) return program;
  std::shared_ptr<SpareFace> spare;
  Face thread;
  if (keepFace) {
    spare = std::make_shared<SpareFace>();
    if (!spare->Open(bytes)) return program;
  } else {
    thread = OpenFace(*bytes);
  }
  FT_Face const face = spare != nullptr ? spare->Face() : thread.get();
  if (face == nullptr || face->num_glyphs <= 0 || face->num_glyphs > limits::kMaxGlyphsPerFont) return program;
  // What FreeType chose when it opened the face, put back for drawing
  // (a surface that keeps text maps glyphs to characters through it).
  FT_CharMap const chosen = face->charmap;
  program.kind = kind;
  program.bytes = std::move(bytes);
  const char* format = FT_Get_Font_Format(face);
  program.format = format != nullptr ? format : "";
  program.numGlyphs = face->num_glyphs;
  program.unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  const float scale = 1000.0f / static_cast<float>(program.unitsPerEm);
  program.ascender = static_cast<float>(face->ascender) * scale;
  program.descender = static_cast<float>(face->descender) * scale;
  FT_Bool cidKeyed = 0;
  if (FT_Get_CID_Is_Internally_CID_Keyed(face, &cidKeyed) != 0) cidKeyed = 0;
  // A bare CID-keyed CFF program has the glyphs whose advance can be had.
  const bool bareCidKeyed = cidKeyed && !FT_IS_SFNT(face);
  std::vector<bool> present;
  if (advances || bareCidKeyed) {
    if (advances) program.advances.resize(static_cast<std::size_t>(program.numGlyphs));
    present.resize(static_cast<std::size_t>(program.numGlyphs));
    for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph) {
      FT_Fixed advance = 0;
      if (FT_Get_Advance(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE, &advance) == 0) {
        if (advances) program.advances[static_cast<std::size_t>(glyph)] = static_cast<float>(advance) * scale;
        present[static_cast<std::size_t>(glyph)] = true;
      }
    }
  }
  if (FT_HAS_GLYPH_NAMES(face)) {
    program.glyphNames.resize(static_cast<std::size_t>(program.numGlyphs));
    char name[128];
    for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph) {
      if (FT_Get_Glyph_Name(face, static_cast<FT_UInt>(glyph), name, sizeof name) != 0 || name[0] == '\0') continue;
      program.glyphNames[static_cast<std::size_t>(glyph)] = name;
      program.glyphOfName.emplace(name, static_cast<std::uint32_t>(glyph));
    }
  }
  if (cidKeyed) {
    if (bareCidKeyed) {
      // A bare CID-keyed CFF program: FreeType numbers its glyphs by CID
      // (it looks each one up in the charset itself), so a CID is drawn as
      // the glyph of its own number, when the charset has it.
      for (std::size_t cid = 0; cid < present.size(); ++cid) {
        if (present[cid]) program.glyphOfCid.emplace(static_cast<std::uint32_t>(cid), static_cast<std::uint32_t>(cid));
      }
    } else {
      // In an OpenType program the glyphs keep their own numbers, and the
      // charset gives each one's CID.
      for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph) {
        FT_UInt cid = 0;
        if (FT_Get_CID_From_Glyph_Index(face, static_cast<FT_UInt>(glyph), &cid) == 0) {
          program.glyphOfCid.emplace(cid, static_cast<std::uint32_t>(glyph));
        }
      }
    }
  }
  ReadCmaps(face, program);
  if (kind == ProgramKind::kType1 || kind == ProgramKind::kCFF || kind == ProgramKind::kOpenType)
    ReadBuiltInEncoding(face, program);
  if (spare != nullptr) {
    if (chosen != nullptr) {
      FT_Set_Charmap(face, chosen);
    } else {
      face->charmap = nullptr;
    }
    program.spare = std::move(spare);
  }
  return program;
}

}  // namespace kestrel::engine::fonts
