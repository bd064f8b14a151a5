// The standard 14 fonts: metrics files of the fonts that stand in for them,
// read once per process. The files give 0 for the ascender and descender,
// so those come from the stand-in's program.
#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/Handles.h"
#include "engine/fonts/FontData.h"

namespace kestrel::engine::fonts {
namespace {

// Resolves a PDF base font name to the metrics of the installed font that replaces it.
// FindStandardFont drops a subset tag, maps the name through StandIns to a file stem, and looks
// that stem up in a shared cache. On a miss, ReadMetrics parses the .afm text, takes the ascender
// and descender from the .t1 program, adds fixed text extents, and the result is cached. The cache
// is touched only under its mutex, and its entries are const, so callers share them.
constexpr const char* kStandardFontDir = "/usr/share/fonts/type1/urw-base35/";

// The stand-in of each standard name, and of the names files commonly give
// for them.
const std::map<std::string, std::string, std::less<>>& StandIns() {
  // Allocated once and never freed, so references and iterators into it stay valid until the
  // process ends. The transparent std::less<> lets find take a string_view without building a
  // std::string.
  static const auto* names = new std::map<std::string, std::string, std::less<>>{
      {"Helvetica", "NimbusSans-Regular"},
      {"Helvetica-Bold", "NimbusSans-Bold"},
      {"Helvetica-Oblique", "NimbusSans-Italic"},
      {"Helvetica-BoldOblique", "NimbusSans-BoldItalic"},
      {"Times-Roman", "NimbusRoman-Regular"},
      {"Times-Bold", "NimbusRoman-Bold"},
      {"Times-Italic", "NimbusRoman-Italic"},
      {"Times-BoldItalic", "NimbusRoman-BoldItalic"},
      {"Courier", "NimbusMonoPS-Regular"},
      {"Courier-Bold", "NimbusMonoPS-Bold"},
      {"Courier-Oblique", "NimbusMonoPS-Italic"},
      {"Courier-BoldOblique", "NimbusMonoPS-BoldItalic"},
      {"Symbol", "StandardSymbolsPS"},
      {"ZapfDingbats", "D050000L"},
      {"Arial", "NimbusSans-Regular"},
      {"Arial,Bold", "NimbusSans-Bold"},
      {"Arial,Italic", "NimbusSans-Italic"},
      {"Arial,BoldItalic", "NimbusSans-BoldItalic"},
      {"ArialMT", "NimbusSans-Regular"},
      {"Arial-BoldMT", "NimbusSans-Bold"},
      {"Arial-ItalicMT", "NimbusSans-Italic"},
      {"Arial-BoldItalicMT", "NimbusSans-BoldItalic"},
      {"TimesNewRoman", "NimbusRoman-Regular"},
      {"TimesNewRoman,Bold", "NimbusRoman-Bold"},
      {"TimesNewRoman,Italic", "NimbusRoman-Italic"},
      {"TimesNewRoman,BoldItalic", "NimbusRoman-BoldItalic"},
      {"TimesNewRomanPSMT", "NimbusRoman-Regular"},
      {"TimesNewRomanPS-BoldMT", "NimbusRoman-Bold"},
      {"TimesNewRomanPS-ItalicMT", "NimbusRoman-Italic"},
      {"TimesNewRomanPS-BoldItalicMT", "NimbusRoman-BoldItalic"},
      {"CourierNew", "NimbusMonoPS-Regular"},
      {"CourierNew,Bold", "NimbusMonoPS-Bold"},
      {"CourierNew,Italic", "NimbusMonoPS-Italic"},
      {"CourierNew,BoldItalic", "NimbusMonoPS-BoldItalic"},
      {"CourierNewPSMT", "NimbusMonoPS-Regular"},
  };
  return *names;
}

// Here file is a stem from the StandIns table, such as "NimbusSans-Bold", without folder or
// extension. Returns null when the .afm cannot be opened.
std::shared_ptr<const StandardMetrics> ReadMetrics(const std::string& file) {
  std::ifstream in(kStandardFontDir + file + ".afm");
  if (!in) return nullptr;
  auto metrics = std::make_shared<StandardMetrics>();
  metrics->file = file;
  std::string line;
  // Each line is dispatched on its first word, so the order of the keys does not matter and
  // unknown keys are skipped.
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "CapHeight") words >> metrics->capHeight;
    else if (key == "XHeight") words >> metrics->xHeight;
    else if (key == "ItalicAngle") words >> metrics->italicAngle;
    else if (key == "IsFixedPitch") {
      std::string value;
      words >> value;
      metrics->fixedPitch = value == "true";
    } else if (key == "EncodingScheme") {
      std::string value;
      words >> value;
      metrics->symbolic = value == "FontSpecific";
    } else if (key == "FontBBox") {
      words >> metrics->bbox[0] >> metrics->bbox[1] >> metrics->bbox[2] >> metrics->bbox[3];
    } else if (key == "C") {
      // C code ; WX width ; N name ; ...
      int code = -1;
      // Stays 0 if the line has no WX entry.
      float width = 0;
      std::string name;
      words >> code;
      std::string item;
      // For "C 65 ; WX 667 ; N A ;" the code is already read, the semicolons fall through, and the
      // loop leaves width 667 and name "A".
      while (words >> item) {
        if (item == "WX") words >> width;
        else if (item == "N") words >> name;
      }
      if (name.empty()) continue;
      // Keyed by glyph name, so glyphs outside the built-in encoding, which have code -1, still
      // get a width. The first entry for a name wins.
      metrics->widthOfName.emplace(name, width);
      // The range check keeps code -1 from becoming a huge index.
      if (code >= 0 && code < 256) metrics->builtIn[static_cast<std::size_t>(code)] = name;
    }
  }
  Program program = ReadProgram(
      [&] {
        std::ifstream t1(kStandardFontDir + file + ".t1", std::ios::binary);
        std::ostringstream bytes;
        bytes << t1.rdbuf();
        return std::make_shared<const std::string>(bytes.str());
      }(),
      ProgramKind::kType1);
  metrics->ascender = program.ascender;
  metrics->descender = program.descender;
  // The families' published extents (the stand-ins' metrics files give none).
  static const struct {
    const char* family;
    float ascent, descent;
  } kExtents[] = {{"NimbusSans", 718, -207},        {"NimbusRoman", 683, -217}, {"NimbusMonoPS", 629, -157},
                  {"StandardSymbolsPS", 1010, -293}, {"D050000L", 820, -143}};
  for (const auto& extent : kExtents) {
    // A prefix test, so every style of a family shares one pair: "NimbusSans-BoldItalic" gets 718
    // and -207. No family here is a prefix of another, so at most one row matches.
    if (file.rfind(extent.family, 0) == 0) {
      metrics->textAscent = extent.ascent;
      metrics->textDescent = extent.descent;
    }
  }
  return metrics;
}

struct StandardFonts {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const StandardMetrics>> read;
};

}  // namespace

// Matching is exact and case-sensitive once the tag is gone. Null means either a name outside the
// table or a metrics file that could not be opened.
std::shared_ptr<const StandardMetrics> FindStandardFont(std::string_view baseFont) {
  // A subset's tag ("ABCDEF+Helvetica") names the same font.
  if (baseFont.size() > 7 && baseFont[6] == '+') baseFont.remove_prefix(7);
  const auto found = StandIns().find(baseFont);
  if (found == StandIns().end()) return nullptr;
  StandardFonts& fonts = Lasting<StandardFonts>();
  {
    std::lock_guard<std::mutex> lock(fonts.mutex);
    auto known = fonts.read.find(found->second);
    if (known != fonts.read.end()) return known->second;
  }
  // Read outside the lock; two threads reading the same file at once both
  // get the same metrics.
  std::shared_ptr<const StandardMetrics> metrics = ReadMetrics(found->second);
  std::lock_guard<std::mutex> lock(fonts.mutex);
  // If another thread stored this stem first, emplace keeps that entry and it is returned, so
  // callers end up with the same object. A null result is stored as well, so a file that failed to
  // open is not tried again.
  return fonts.read.emplace(found->second, metrics).first->second;
}

}  // namespace kestrel::engine::fonts
