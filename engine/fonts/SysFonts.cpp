// The list of system fonts, its lookups and the PDSysFont slots.
#include "engine/fonts/SysFonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "engine/Handles.h"
#include "engine/cos/CosInternal.h"
#include "engine/include/KestrelLazy.h"
#include "engine/text/TextCodec.h"

namespace kestrel::engine::fonts {
namespace {

// fontconfig (with expat) is loaded on the first system font lookup rather
// than with the library: most documents embed their fonts. Without it every
// call returns its type's zero: no configuration and no system fonts.
namespace fc {

KESTREL_LAZY_LIBRARY("libfontconfig.so.1")

KESTREL_LAZY_CALL(FcConfigAppFontAddDir)
KESTREL_LAZY_CALL(FcConfigCreate)
KESTREL_LAZY_CALL(FcConfigSubstitute)
KESTREL_LAZY_CALL(FcFontList)
KESTREL_LAZY_CALL(FcFontSetDestroy)
KESTREL_LAZY_CALL(FcInitLoadConfigAndFonts)
KESTREL_LAZY_CALL(FcObjectSetBuild)
KESTREL_LAZY_CALL(FcObjectSetDestroy)
KESTREL_LAZY_CALL(FcPatternAddString)
KESTREL_LAZY_CALL(FcPatternCreate)
KESTREL_LAZY_CALL(FcPatternDestroy)
KESTREL_LAZY_CALL(FcPatternGetInteger)
KESTREL_LAZY_CALL(FcPatternGetString)
KESTREL_LAZY_CALL(FcPatternIterGetObject)
KESTREL_LAZY_CALL(FcPatternIterGetValue)
KESTREL_LAZY_CALL(FcPatternIterIsValid)
KESTREL_LAZY_CALL(FcPatternIterNext)
KESTREL_LAZY_CALL(FcPatternIterStart)
KESTREL_LAZY_CALL(FcPatternIterValueCount)

}  // namespace fc

constexpr const char* kTypewriterMono = "TypewriterMono";

// The standard 14 and the URW faces that stand in for them.
constexpr const char* kStandard14[][2] = {
    {"Courier", "NimbusMonoPS-Regular"},
    {"Courier-Bold", "NimbusMonoPS-Bold"},
    {"Courier-BoldOblique", "NimbusMonoPS-BoldItalic"},
    {"Courier-Oblique", "NimbusMonoPS-Italic"},
    {"Helvetica", "NimbusSans-Regular"},
    {"Helvetica-Bold", "NimbusSans-Bold"},
    {"Helvetica-BoldOblique", "NimbusSans-BoldItalic"},
    {"Helvetica-Oblique", "NimbusSans-Italic"},
    {"Symbol", "StandardSymbolsPS"},
    {"Times-Bold", "NimbusRoman-Bold"},
    {"Times-BoldItalic", "NimbusRoman-BoldItalic"},
    {"Times-Italic", "NimbusRoman-Italic"},
    {"Times-Roman", "NimbusRoman-Regular"},
    {"ZapfDingbats", "D050000L"},
};

// Family names fontconfig's rules end with: a name that reaches one of
// them has no metric-compatible stand-in.
const std::set<std::string>& GenericFamilies() {
  static const std::set<std::string> generic{"sans-serif", "serif", "monospace", "cursive", "fantasy",
                                             "system-ui", "emoji", "math", "fangsong", "sans", "mono"};
  return generic;
}

// Names compared without case, spaces or hyphens: "DejaVu Sans" is "DejaVuSans".
std::string Folded(const std::string& text) {
  std::string out;
  for (unsigned char c : text)
    if (c != ' ' && c != '-' && c != '_') out += static_cast<char>(std::tolower(c));
  return out;
}

struct FreeTypeCloser {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};

int Scaled(long value, int unitsPerEm) {
  if (unitsPerEm <= 0) return 0;
  const double scaled = std::round(static_cast<double>(value) * 1000.0 / unitsPerEm);
  return static_cast<int>(std::clamp(scaled, -32768.0, 32767.0));
}

ASInt16 Metric(long value, int unitsPerEm) { return static_cast<ASInt16>(Scaled(value, unitsPerEm)); }

// The height of a glyph's outline top, in font units; 0 without the glyph.
long GlyphTop(FT_Face face, FT_ULong code) {
  const FT_UInt glyph = FT_Get_Char_Index(face, code);
  if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return 0;
  return face->glyph->metrics.horiBearingY;
}

bool Covers(FT_Face face, std::initializer_list<FT_ULong> codes) {
  for (FT_ULong code : codes)
    if (FT_Get_Char_Index(face, code) == 0) return false;
  return true;
}

// Fills what FreeType tells of a face: flags, metrics, kind.
void ReadFace(FT_Face face, SysFace& entry) {
  const int upem = face->units_per_EM;
  SysFontRecord& r = entry.record;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));

  FT_ULong length = 0;
  entry.cff = FT_Load_Sfnt_Table(face, TTAG_CFF, 0, nullptr, &length) == 0 ||
              FT_Load_Sfnt_Table(face, TTAG_CFF2, 0, nullptr, &length) == 0;
  entry.vertical = FT_HAS_VERTICAL(face);
  entry.cjk = Covers(face, {0x4E00, 0x3042}) || Covers(face, {0x4E00, 0x65E5, 0x672C});
  entry.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  entry.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0 || (os2 != nullptr && os2->usWeightClass >= 600);
  if (os2 != nullptr) entry.fsType = os2->fsType;

  bool unicode = false;
  for (int i = 0; i < face->num_charmaps; ++i)
    if (face->charmaps[i]->encoding == FT_ENCODING_UNICODE) unicode = true;
  // A face with letters only in a symbol cmap, or none at all, is symbolic.
  entry.symbolic = !unicode || FT_Get_Char_Index(face, 'A') == 0;
  if (entry.name == "Symbol" || entry.name == "ZapfDingbats") entry.symbolic = true;

  ASInt32 flags = entry.symbolic ? kSymbolic : kNonsymbolic;
  if (FT_IS_FIXED_WIDTH(face) || (post != nullptr && post->isFixedPitch != 0)) flags |= kFixedPitch;
  if (entry.italic) flags |= kItalic;
  if (os2 != nullptr && os2->version != 0xFFFF) {
    const int familyClass = os2->sFamilyClass >> 8;
    if ((familyClass >= 1 && familyClass <= 5) || familyClass == 7) flags |= kSerif;
    if (familyClass == 10) flags |= kScript;
    // Without a family class, PANOSE: a Latin text face whose serif style is
    // not one of the sans styles (11 to 13).
    const unsigned char* panose = os2->panose;
    if (familyClass == 0 && panose[0] == 2 && panose[1] >= 2 && panose[1] <= 10) flags |= kSerif;
    if (familyClass == 0 && panose[0] == 3) flags |= kScript;
  }
  // The URW programs carry neither family class nor PANOSE: their serif
  // families by name.
  if ((flags & kSerif) == 0 && (flags & kSymbolic) == 0) {
    const std::string family = face->family_name != nullptr ? face->family_name : "";
    for (const char* serif : {"Nimbus Roman", "Nimbus Mono", "C059", "P052", "URW Bookman", "Times", "Courier"})
      if (family.rfind(serif, 0) == 0) flags |= kSerif;
  }
  r.flags = flags;

  const long ascent = hhea != nullptr ? hhea->Ascender : face->ascender;
  const long descent = hhea != nullptr ? hhea->Descender : face->descender;
  r.ascent = Metric(ascent, upem);
  r.descent = Metric(descent, upem);
  r.leading = Metric(hhea != nullptr ? hhea->Line_Gap : 0, upem);
  r.maxWidth = Metric(face->max_advance_width, upem);
  r.avgWidth = Metric(os2 != nullptr ? os2->xAvgCharWidth : 0, upem);
  long capHeight = os2 != nullptr && os2->version >= 2 && os2->version != 0xFFFF ? os2->sCapHeight : 0;
  if (capHeight == 0) capHeight = GlyphTop(face, 'H');
  if (capHeight == 0) capHeight = ascent;
  long xHeight = os2 != nullptr && os2->version >= 2 && os2->version != 0xFFFF ? os2->sxHeight : 0;
  if (xHeight == 0) xHeight = GlyphTop(face, 'x');
  r.capHeight = Metric(capHeight, upem);
  r.xHeight = Metric(xHeight, upem);
  r.italicAngle = static_cast<ASInt16>(post != nullptr ? std::lround(post->italicAngle / 65536.0) : 0);
  // Stems from the weight class, as descriptors without hints commonly give them.
  const int weight = os2 != nullptr && os2->usWeightClass != 0 ? os2->usWeightClass : (entry.bold ? 700 : 400);
  r.stemV = static_cast<ASInt16>(std::lround(10 + 220 * std::pow((weight - 50) / 900.0, 2)));
  r.stemH = static_cast<ASInt16>(std::lround(r.stemV * 0.8));
  r.missingWidth = 0;

  if (entry.cjk) {
    r.type = Atom("Type0");
    r.encoding = Atom("Identity-H");
    r.cidFontType = Atom(entry.cff ? "CIDFontType0" : "CIDFontType2");
  } else {
    r.type = Atom(entry.cff ? "Type1" : "TrueType");
    r.encoding = entry.symbolic ? ASAtomNull : Atom("WinAnsiEncoding");
    r.charSet = entry.symbolic ? ASAtomNull : Atom("Roman");
  }
  r.name = Atom(entry.name.c_str());
}

std::string PostScriptName(FT_Face face) {
  const char* name = FT_Get_Postscript_Name(face);
  return name != nullptr ? name : std::string();
}

struct Faces {
  std::once_flag once;
  std::vector<std::shared_ptr<SysFace>> list;
  std::map<std::string, std::shared_ptr<SysFace>> byName;           // PostScript and standard names
  std::multimap<std::string, std::shared_ptr<SysFace>> byFamily;    // folded family names
  FcConfig* config = nullptr;
  std::mutex mutex;  // the vertical twins, made on demand
};

Faces& TheFaces() { return Lasting<Faces>(); }

void AddFontFolder(FcConfig* config, const std::string& dir) {
  if (dir.empty()) return;
  fc::FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(dir.c_str()));
}

void Build(Faces& faces) {
  FcConfig* config = fc::FcInitLoadConfigAndFonts();
  if (config == nullptr) config = fc::FcConfigCreate();
  faces.config = config;
  for (const std::u16string& dir : ResourceDirs()) {
    const std::string path = Utf16ToUtf8(dir);
    // The CMap folder sits among the resource folders; it holds no fonts.
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, "CMap") == 0) continue;
    AddFontFolder(config, path);
  }
  if (const char* extra = std::getenv("QMX_ADDITIONAL_FONTS")) {
    std::string list = extra;
    std::size_t start = 0;
    while (start <= list.size()) {
      const std::size_t end = std::min(list.find(':', start), list.size());
      AddFontFolder(config, list.substr(start, end - start));
      start = end + 1;
    }
  }

  FcPattern* all = fc::FcPatternCreate();
  FcObjectSet* wanted = fc::FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_FONTFORMAT, nullptr);
  FcFontSet* set = fc::FcFontList(config, all, wanted);
  fc::FcObjectSetDestroy(wanted);
  fc::FcPatternDestroy(all);

  FT_Library library = ThreadFreeType();
  std::set<std::pair<std::string, int>> seen;
  std::vector<std::shared_ptr<SysFace>> found;
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    int index = 0;
    if (fc::FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    fc::FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
    // Variable instances share their face: one entry for the face itself.
    if ((index >> 16) != 0) continue;
    const std::string path = reinterpret_cast<const char*>(file);
    if (!seen.insert({path, index}).second) continue;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), index, &face) != 0) continue;
    FaceHolder holder(face);
    if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face)) continue;  // only programs the engine can embed
    auto entry = std::make_shared<SysFace>();
    entry->file = path;
    entry->index = index;
    entry->name = PostScriptName(face);
    if (entry->name.empty()) continue;
    FcChar8* family = nullptr;
    entry->family = fc::FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch
                        ? reinterpret_cast<const char*>(family)
                        : (face->family_name != nullptr ? face->family_name : "");
    ReadFace(face, *entry);
    found.push_back(entry);
  }
  if (set != nullptr) fc::FcFontSetDestroy(set);

  std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) {
    if (x->name != y->name) return x->name < y->name;
    if (x->file != y->file) return x->file < y->file;
    return x->index < y->index;
  });
  // One face per PostScript name: the first in that order.
  std::vector<std::shared_ptr<SysFace>> unique;
  for (auto& face : found)
    if (faces.byName.emplace(face->name, face).second) unique.push_back(face);

  for (const auto& [standard, urw] : kStandard14) {
    auto program = faces.byName.find(urw);
    if (program == faces.byName.end()) continue;
    auto entry = std::make_shared<SysFace>(*program->second);
    entry->name = standard;
    entry->family = std::string(standard).substr(0, std::string(standard).find('-'));
    FT_Face opened = nullptr;
    if (FT_New_Face(library, entry->file.c_str(), entry->index, &opened) != 0) continue;
    FaceHolder holder(opened);
    ReadFace(opened, *entry);
    if (faces.byName.emplace(standard, entry).second) faces.list.push_back(entry);
  }
  for (auto& face : unique) faces.list.push_back(face);
  for (auto& face : faces.list) {
    face->handle = static_cast<PDSysFont>(content::AddObject(face));
    faces.byFamily.emplace(Folded(face->family), face);
  }
  // The watermarks' default typewriter face: found by its name, left out
  // of the list, so that the list stays one entry per face.
  if (auto mono = faces.byName.find("NimbusMonoPS-Regular"); mono != faces.byName.end()) {
    auto entry = std::make_shared<SysFace>(*mono->second);
    entry->verticalTwin = nullptr;
    entry->name = kTypewriterMono;
    entry->record.name = Atom(kTypewriterMono);
    entry->handle = static_cast<PDSysFont>(content::AddObject(entry));
    faces.byName.emplace(kTypewriterMono, entry);
  }
}

Faces& Ready() {
  Faces& faces = TheFaces();
  std::call_once(faces.once, [&] { Build(faces); });
  return faces;
}

// The face of a family with the style asked for, or null.
std::shared_ptr<SysFace> InFamily(const Faces& faces, const std::string& family, bool bold, bool italic) {
  auto [first, last] = faces.byFamily.equal_range(Folded(family));
  std::shared_ptr<SysFace> best;
  for (auto it = first; it != last; ++it) {
    const SysFace& face = *it->second;
    if (face.bold != bold || face.italic != italic) continue;
    // Several faces share a family (condensed and light ones, say): the
    // plainest, with the shortest PostScript name, stands for it.
    if (best == nullptr || face.name.size() < best->name.size() ||
        (face.name.size() == best->name.size() && face.name < best->name))
      best = it->second;
  }
  return best;
}

// The family without a trailing "MT" or "PSMT" and the blanks before it.
std::string WithoutMakerSuffix(std::string family) {
  const auto trim = [&] {
    while (!family.empty() && (family.back() == ' ' || family.back() == '-')) family.pop_back();
  };
  trim();
  if (family.size() < 3 || family.compare(family.size() - 2, 2, "MT") != 0) return family;
  family.resize(family.size() - 2);
  if (family.size() > 2 && family.compare(family.size() - 2, 2, "PS") == 0) family.resize(family.size() - 2);
  trim();
  return family;
}

void ParseStyle(const std::string& style, bool& bold, bool& italic) {
  const std::string folded = Folded(style);
  bold = folded.find("bold") != std::string::npos || folded.find("black") != std::string::npos ||
         folded.find("heavy") != std::string::npos || folded.find("demi") != std::string::npos;
  italic = folded.find("italic") != std::string::npos || folded.find("oblique") != std::string::npos;
}

// The families fontconfig's rules put in the name's place before a generic
// one. Only the strong ones count: the metric-compatible stand-ins are
// strong, while the weak ones are the system's favourite faces, which its
// rules offer for any name at all, known or not.
std::vector<std::string> AliasFamilies(FcConfig* config, const std::string& family) {
  std::vector<std::string> out;
  FcPattern* pattern = fc::FcPatternCreate();
  fc::FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  fc::FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcPatternIter iter;
  fc::FcPatternIterStart(pattern, &iter);
  bool more = fc::FcPatternIterIsValid(pattern, &iter);
  while (more && std::strcmp(fc::FcPatternIterGetObject(pattern, &iter), FC_FAMILY) != 0)
    more = fc::FcPatternIterNext(pattern, &iter);
  const int count = more ? fc::FcPatternIterValueCount(pattern, &iter) : 0;
  for (int i = 1; i < count; ++i) {
    FcValue value;
    FcValueBinding binding = FcValueBindingWeak;
    if (fc::FcPatternIterGetValue(pattern, &iter, i, &value, &binding) != FcResultMatch || value.type != FcTypeString)
      continue;
    std::string name = reinterpret_cast<const char*>(value.u.s);
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (GenericFamilies().count(lower) != 0) break;
    if (binding == FcValueBindingWeak) continue;
    out.push_back(name);
  }
  fc::FcPatternDestroy(pattern);
  return out;
}

std::shared_ptr<SysFace> VerticalOf(Faces& faces, const std::shared_ptr<SysFace>& face) {
  if (!face->cjk && !face->vertical) return face;
  std::lock_guard<std::mutex> lock(faces.mutex);
  if (face->verticalTwin == nullptr) {
    auto twin = std::make_shared<SysFace>(*face);
    twin->verticalTwin = nullptr;
    twin->record.type = Atom("Type0");
    twin->record.encoding = Atom("Identity-V");
    twin->record.charSet = ASAtomNull;
    twin->record.cidFontType = Atom(face->cff ? "CIDFontType0" : "CIDFontType2");
    twin->record.writingMode = 1;
    twin->cjk = true;
    twin->handle = static_cast<PDSysFont>(content::AddObject(twin));
    face->verticalTwin = twin;
  }
  return face->verticalTwin;
}

}  // namespace

FT_Library ThreadFreeType() {
  thread_local std::unique_ptr<FT_LibraryRec_, FreeTypeCloser> library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) made = nullptr;
    return std::unique_ptr<FT_LibraryRec_, FreeTypeCloser>(made);
  }();
  if (library == nullptr) Raise(kErrNoMemory);
  return library.get();
}

FaceHolder OpenFace(const SysFace& face, FT_Library library) {
  FT_Face opened = nullptr;
  if (FT_New_Face(library != nullptr ? library : ThreadFreeType(), face.file.c_str(), face.index, &opened) != 0) cos::Fail(kErrFontProgram, face.file);
  return FaceHolder(opened);
}

const std::vector<std::shared_ptr<SysFace>>& AllSysFaces() { return Ready().list; }

std::shared_ptr<SysFace> FaceOf(PDSysFont font) {
  Ready();
  return content::FindAs<SysFace>(font);
}

std::shared_ptr<SysFace> FindSysFaceByPostScriptName(const std::string& name) {
  Faces& faces = Ready();
  auto found = faces.byName.find(name);
  return found == faces.byName.end() ? nullptr : found->second;
}

std::shared_ptr<SysFace> FindSysFace(const std::string& name, bool vertical) {
  Faces& faces = Ready();
  if (name.empty()) return nullptr;
  std::shared_ptr<SysFace> face = FindSysFaceByPostScriptName(name);
  if (face == nullptr) {
    const std::size_t comma = name.find(',');
    const std::string family = name.substr(0, comma);
    bool bold = false, italic = false;
    if (comma != std::string::npos) ParseStyle(name.substr(comma + 1), bold, italic);
    const auto inFamily = [&](const std::string& wanted) {
      std::shared_ptr<SysFace> found = InFamily(faces, wanted, bold, italic);
      if (found == nullptr)
        for (const std::string& alias : AliasFamilies(faces.config, wanted))
          if ((found = InFamily(faces, alias, bold, italic)) != nullptr) break;
      return found;
    };
    face = inFamily(family);
    // Names of the maker's own PostScript style ("Arial MT", "Times New
    // Roman PSMT") are known to fontconfig's rules without the suffix.
    if (face == nullptr) {
      const std::string stem = WithoutMakerSuffix(family);
      if (!stem.empty() && stem != family) face = inFamily(stem);
    }
  }
  if (face == nullptr) return nullptr;
  return vertical ? VerticalOf(faces, face) : face;
}

}  // namespace kestrel::engine::fonts

namespace kestrel::engine::slots::PDSysFont {

using fonts::SysFontRecord;

kestrel::PDSysFont SysFontFind(const void* record, ASInt32 size, ASInt32 /*matchMode*/) {
  if (record == nullptr || size < static_cast<ASInt32>(sizeof(SysFontRecord))) Raise(kErrBadParameter);
  const auto* wanted = static_cast<const SysFontRecord*>(record);
  const char* name = Core::AtomGetString(wanted->name);
  auto face = fonts::FindSysFace(name != nullptr ? name : "", wanted->writingMode != 0);
  return face == nullptr ? nullptr : face->handle;
}

void SysFontGetAttributes(kestrel::PDSysFont font, void* record, ASInt32 size) {
  if (record == nullptr || size < 0) Raise(kErrBadParameter);
  auto face = fonts::FaceOf(font);
  std::memcpy(record, &face->record, std::min<std::size_t>(static_cast<std::size_t>(size), sizeof(SysFontRecord)));
}

void SysFontEnum(SysFontEnumProc proc, void* clientData) {
  if (proc == nullptr) Raise(kErrBadParameter);
  // A copy: the callback may do anything, and the list stays as it is.
  const std::vector<std::shared_ptr<fonts::SysFace>> list = fonts::AllSysFaces();
  for (const auto& face : list)
    if (proc(face->handle, clientData) == 0) break;
}

const char* SysFontGetFile(kestrel::PDSysFont font, ASInt32* index) {
  auto face = fonts::FaceOf(font);
  if (index != nullptr) *index = face->index;
  return face->file.c_str();
}

}  // namespace kestrel::engine::slots::PDSysFont
