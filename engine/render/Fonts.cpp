#include "engine/render/Fonts.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_BITMAP_H

#include <cmath>
#include <unordered_map>

#include "engine/fonts/SysFonts.h"
#include "engine/render/LazyCairo.h"

namespace kestrel::engine::render {
namespace {

// What a cairo font face keeps alive: its FreeType face, on a FreeType
// library of its own (cairo may let the face go on any thread), and the
// program bytes a memory face reads.
struct FaceOwner {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::shared_ptr<const std::string> bytes;
  ~FaceOwner() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

cairo_user_data_key_t kOwnerKey;

std::shared_ptr<const DrawFont> Make(std::unique_ptr<FaceOwner> owner, bool substituted) {
  cairo_font_face_t* face =
      cairo::cairo_ft_font_face_create_for_ft_face(owner->face, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  if (cairo::cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo::cairo_font_face_destroy(face);
    return nullptr;
  }
  FaceOwner* raw = owner.get();
  if (cairo::cairo_font_face_set_user_data(face, &kOwnerKey, raw, [](void* p) { delete static_cast<FaceOwner*>(p); }) !=
      CAIRO_STATUS_SUCCESS) {
    cairo::cairo_font_face_destroy(face);
    return nullptr;
  }
  owner.release();
  auto made = std::make_shared<DrawFont>();
  made->face = face;
  made->ftFace = raw->face;
  made->substituted = substituted;
  return made;
}

std::unique_ptr<FaceOwner> NewOwner() {
  auto owner = std::make_unique<FaceOwner>();
  if (FT_Init_FreeType(&owner->library) != 0) return nullptr;
  return owner;
}

// A PostScript name in the makers' way ("TimesNewRomanPS-BoldMT",
// "ABCDEF+Arial-ItalicMT") as the family and style fontconfig knows
// ("TimesNewRoman,Bold"): no subset tag, and no "PS" or "MT" suffixes.
std::string FamilyAndStyle(std::string name) {
  if (name.size() > 7 && name[6] == '+') name.erase(0, 7);
  const std::size_t dash = name.find('-');
  std::string family = name.substr(0, dash), style = dash == std::string::npos ? "" : name.substr(dash + 1);
  auto strip = [](std::string& part, const std::string& suffix) {
    if (part.size() > suffix.size() && part.compare(part.size() - suffix.size(), suffix.size(), suffix) == 0) {
      part.erase(part.size() - suffix.size());
    }
  };
  for (const char* suffix : {"MT", "PS"}) strip(family, suffix);
  strip(style, "MT");
  return style.empty() ? family : family + "," + style;
}

// The standard face that stands in for a font of this kind: fixed pitch,
// serif or sans by the descriptor's flags, bold and italic by its flags and
// name, as readers choose a stand-in.
std::string StandardOfKind(const fonts::LoadedFont& font) {
  const std::string& name = font.baseFont;
  auto has = [&](const char* word) { return name.find(word) != std::string::npos; };
  const int flags = font.metrics.flags;
  const bool bold = has("Bold") || has("Black") || has("Heavy") || has("Semibold") || has("Demi") ||
                    (flags & 0x40000) != 0;
  const bool italic = has("Italic") || has("Oblique") || (flags & fonts::kItalic) != 0;
  if ((flags & fonts::kFixedPitch) != 0) {
    return std::string("Courier") + (bold && italic ? "-BoldOblique" : bold ? "-Bold" : italic ? "-Oblique" : "");
  }
  if ((flags & fonts::kSerif) != 0) {
    return std::string("Times") + (bold && italic ? "-BoldItalic" : bold ? "-Bold" : italic ? "-Italic" : "-Roman");
  }
  return std::string("Helvetica") + (bold && italic ? "-BoldOblique" : bold ? "-Bold" : italic ? "-Oblique" : "");
}

std::shared_ptr<const DrawFont> Open(const fonts::LoadedFont& font) {
  if (font.program.Usable() && font.program.bytes != nullptr) {
    // The face the font's reading made, when no drawing took it before.
    auto taken = std::make_unique<FaceOwner>();
    if (font.program.spare != nullptr && font.program.spare->Take(taken->library, taken->face)) {
      taken->bytes = font.program.bytes;
      return Make(std::move(taken), false);
    }
    auto owner = NewOwner();
    if (owner == nullptr) return nullptr;
    owner->bytes = font.program.bytes;
    if (FT_New_Memory_Face(owner->library, reinterpret_cast<const FT_Byte*>(owner->bytes->data()),
                           static_cast<FT_Long>(owner->bytes->size()), 0, &owner->face) == 0) {
      return Make(std::move(owner), false);
    }
  }
  // No program: the system font of its name, else one of the standard
  // faces of its kind.
  std::shared_ptr<fonts::SysFace> sys = fonts::FindSysFaceByPostScriptName(font.baseFont);
  if (sys == nullptr) sys = fonts::FindSysFace(font.baseFont, false);
  if (sys == nullptr) sys = fonts::FindSysFace(FamilyAndStyle(font.baseFont), false);
  if (sys == nullptr) sys = fonts::FindSysFaceByPostScriptName(StandardOfKind(font));
  if (sys == nullptr) sys = fonts::FindSysFaceByPostScriptName("Helvetica");
  if (sys == nullptr) return nullptr;
  auto owner = NewOwner();
  if (owner == nullptr) return nullptr;
  if (FT_New_Face(owner->library, sys->file.c_str(), sys->index, &owner->face) != 0) return nullptr;
  return Make(std::move(owner), true);
}

constexpr std::size_t kCachedFonts = 64;

}  // namespace

DrawFont::~DrawFont() {
  if (face != nullptr) cairo::cairo_font_face_destroy(face);
}

std::shared_ptr<const DrawFont> DrawFontOf(const std::shared_ptr<const fonts::LoadedFont>& font) {
  struct Held {
    std::shared_ptr<const fonts::LoadedFont> font;  // keeps the key's reading alive
    std::shared_ptr<const DrawFont> face;
  };
  thread_local std::unordered_map<const fonts::LoadedFont*, Held> cache;
  auto found = cache.find(font.get());
  if (found != cache.end()) return found->second.face;
  std::shared_ptr<const DrawFont> face = Open(*font);
  if (cache.size() >= kCachedFonts) cache.clear();
  cache[font.get()] = Held{font, face};
  return face;
}

GlyphCoverage CoverageOf(cairo_scaled_font_t* font, unsigned long glyph, int phase) {
  GlyphCoverage made;
  // cairo scales the face to the font's matrix (its shape by FreeType's
  // transform); the face is this thread's own (each thread draws with faces
  // it opened), so nothing else uses it until it is unlocked.
  FT_Face face = cairo::cairo_ft_scaled_font_lock_face(font);
  if (face == nullptr) return made;
  struct Unlock {
    cairo_scaled_font_t* font;
    ~Unlock() { cairo::cairo_ft_scaled_font_unlock_face(font); }
  } unlock{font};
  if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    return made;
  }
  FT_Outline& outline = face->glyph->outline;
  made.made = true;
  if (outline.n_points == 0) return made;
  // Device pixels, y up, from the glyph's origin.
  FT_BBox box;
  if (FT_Outline_Get_BBox(&outline, &box) != 0 || box.xMax <= box.xMin || box.yMax <= box.yMin) return made;
  const double left = box.xMin / 64.0, top = -box.yMax / 64.0;
  const double width = (box.xMax - box.xMin) / 64.0, height = (box.yMax - box.yMin) / 64.0;
  if (!(std::fabs(left) < 1e6 && std::fabs(top) < 1e6 && width < 1024 && height < 1024)) {
    made.made = false;
    return made;
  }
  made.x0 = static_cast<int>(std::floor(left)) - 1;
  made.y0 = static_cast<int>(std::floor(top)) - 1;
  const int w = static_cast<int>(std::ceil(width)) + 3, h = static_cast<int>(std::ceil(height)) + 3;
  if (w <= 0 || h <= 0 || w >= 1024 || h >= 1024) {
    made.made = false;
    return made;
  }
  cairo_surface_t* surface = cairo::cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  if (cairo::cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo::cairo_surface_destroy(surface);
    made.made = false;
    return made;
  }
  cairo::cairo_surface_flush(surface);
  // The mask's rows run down from its top; FreeType's bitmap coordinates
  // run up from its bottom left.
  FT_Outline_Translate(&outline, -64 * made.x0 + 16 * phase, 64 * (h + made.y0));
  FT_Bitmap bitmap;
  FT_Bitmap_Init(&bitmap);
  bitmap.rows = static_cast<unsigned>(h);
  bitmap.width = static_cast<unsigned>(w);
  bitmap.pitch = cairo::cairo_image_surface_get_stride(surface);
  bitmap.buffer = cairo::cairo_image_surface_get_data(surface);
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  if (FT_Outline_Get_Bitmap(face->glyph->library, &outline, &bitmap) != 0) {
    cairo::cairo_surface_destroy(surface);
    made.made = false;
    return made;
  }
  cairo::cairo_surface_mark_dirty(surface);
  made.surface = surface;
  return made;
}

unsigned SubstituteGlyph(const DrawFont& face, const fonts::LoadedFont& font, const PDEGlyphInfo& glyph) {
  auto* ft = static_cast<FT_Face>(face.ftFace);
  if (!font.composite && glyph.code < 256) {
    const std::string& name = font.charNames[glyph.code];
    if (!name.empty() && FT_HAS_GLYPH_NAMES(ft)) {
      const FT_UInt index = FT_Get_Name_Index(ft, name.c_str());
      if (index != 0) return index;
    }
  }
  if (glyph.unicodeLength > 0) {
    const FT_UInt index = FT_Get_Char_Index(ft, glyph.unicode[0]);
    if (index != 0) return index;
  }
  return FT_Get_Char_Index(ft, glyph.code);
}

}  // namespace kestrel::engine::render
