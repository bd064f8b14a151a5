// A document's properties: its flag word, PDF version, page mode and
// security data, and its Cos document's compression and identifiers. The
// rules are set out in catalogue/DocumentProperties.h.
#include <qpdf/QPDFXRefEntry.hh>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

#include "engine/cos/CosInternal.h"
#include "engine/documents/Documents.h"

namespace kestrel::engine {
namespace {

using cos::Fail;

// Both parts compare as integers, not as text, so 1.10 ranks above 1.7. ReadDocumentProperties
// relies on this order when std::max picks the higher of the header's and the catalog's version.
struct Version {
  int major = 0;
  int minor = 0;
  bool operator<(const Version& other) const {
    return major != other.major ? major < other.major : minor < other.minor;
  }
};

// "M.m" with a number on each side; anything else is no version.
std::optional<Version> ParseVersion(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  Version version;
  const char* first = text.data();
  const char* last = first + text.size();
  // Each number must use up its whole side: the major one has to stop at the dot and the minor one
  // at the end of the text. "1.7" gives 1 and 7; "1.7.1" is refused because the minor number stops
  // at the second dot, and ".7" because there are no digits before the first. Numbers too big for
  // an int are refused too.
  auto major = std::from_chars(first, first + dot, version.major);
  auto minor = std::from_chars(first + dot + 1, last, version.minor);
  if (major.ec != std::errc() || major.ptr != first + dot || minor.ec != std::errc() || minor.ptr != last) {
    return std::nullopt;
  }
  // std::from_chars takes a leading minus sign, so "-1.4" gets as far as this check.
  if (version.major < 0 || version.minor < 0) return std::nullopt;
  return version;
}

// Caps only the upper end, which is enough because ParseVersion lets no negative number through.
// 40000 becomes 32767 here, where a plain cast would turn it negative.
ASInt16 Clamp16(int value) { return static_cast<ASInt16>(std::min(value, int{std::numeric_limits<ASInt16>::max()})); }

// The document of a handle with its Cos document open.
Document& OpenedDocument(PDDoc doc) {
  Document* document = FindDocument(doc);
  if (document == nullptr) Fail(kErrBadParameter);
  // A locked document is still a known handle, so it gets the password error rather than the
  // bad-parameter one.
  if (document->cos == nullptr) Fail(kErrNeedPassword);
  return *document;
}

// The page modes and the names that stand for them.
struct PageModeName {
  ASInt16 mode;
  const char* name;
};
// The names keep their leading slash because qpdf gives and takes names in that form. GetPageMode
// and SetPageMode both search this table, so a row added here works in both directions.
constexpr PageModeName kPageModes[] = {
    {kPageModeUseNone, "/UseNone"},   {kPageModeUseOutlines, "/UseOutlines"}, {kPageModeUseThumbs, "/UseThumbs"},
    {kPageModeFullScreen, "/FullScreen"}, {kPageModeUseOC, "/UseOC"},     {kPageModeUseAttachments, "/UseAttachments"},
};

// A filter may be one name or an array of them, as in [/ASCII85Decode /FlateDecode], where the
// second item gives true. A stream without a /Filter arrives here as null and gives false.
bool IsFlate(QPDFObjectHandle filter) {
  if (filter.isName()) return filter.getName() == "/FlateDecode" || filter.getName() == "/Fl";
  if (!filter.isArray()) return false;
  for (auto& item : filter.aitems()) {
    if (IsFlate(item)) return true;
  }
  return false;
}

// Streams are never inside object streams, so only the objects the
// cross-reference places in the file itself can be streams. Stops at the
// first Flate stream; an object that cannot be read counts as none.
bool AnyFlateStream(QPDF& pdf) {
  for (const auto& [objGen, entry] : pdf.getXRefTable()) {
    if (entry.getType() != 1) continue;
    try {
      QPDFObjectHandle object = pdf.getObject(objGen);
      if (object.isStream() && IsFlate(object.getDict().getKey("/Filter"))) return true;
    } catch (const std::bad_alloc&) {
      // std::bad_alloc is itself a std::exception, so it must be caught first. Otherwise running
      // out of memory would pass for an unreadable object, and DocHasFlateStreams would keep the
      // wrong answer.
      throw;
    } catch (const std::exception&) {
    }
  }
  return false;
}

}  // namespace

// Keeps the version fields and the three comparison flags in step, both when a document is
// unlocked and after a save that names a version.
void SetDocumentVersion(Document& document, ASInt16 major, ASInt16 minor) {
  document.majorVersion = major;
  document.minorVersion = minor;
  // At most one of the three is set again below, and none when the version equals the engine's.
  // With an engine version of 1.7, for instance, 2.0 would be major-newer, 1.8 minor-newer and 1.4
  // older.
  document.flags &= ~(kDocMajorVersionNewer | kDocMinorVersionNewer | kDocVersionOlder);
  if (major > kEngineMajorVersion) {
    document.flags |= kDocMajorVersionNewer;
  } else if (major == kEngineMajorVersion && minor > kEngineMinorVersion) {
    document.flags |= kDocMinorVersionNewer;
  } else if (major < kEngineMajorVersion || minor < kEngineMinorVersion) {
    document.flags |= kDocVersionOlder;
  }
}

// Unlock calls this before the document has its Cos document, so everything is read from the qpdf
// document passed in. A header version that does not parse counts as 1.0.
void ReadDocumentProperties(Document& document, QPDF& pdf) {
  // The catalog's /Version may raise the header's, never lower it.
  Version version = ParseVersion(pdf.getPDFVersion()).value_or(Version{1, 0});
  try {
    QPDFObjectHandle catalogVersion = pdf.getRoot().getKey("/Version");
    if (catalogVersion.isName()) {
      // The name comes with its slash, "/1.6", which is cut off before parsing.
      if (auto raised = ParseVersion(std::string_view(catalogVersion.getName()).substr(1))) {
        // A 1.4 header with /1.6 in the catalog gives 1.6; a 1.7 header with /1.5 stays 1.7.
        version = std::max(version, *raised);
      }
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {  // an unreadable catalog entry raises nothing
  }
  SetDocumentVersion(document, Clamp16(version.major), Clamp16(version.minor));

  bool linearized = false;
  try {
    linearized = pdf.isLinearized();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {  // a damaged first object: not linearized
  }
  if (linearized) {
    document.flags |= kDocIsLinearized;
  } else {
    document.flags &= ~kDocIsLinearized;
  }
}

namespace slots::PDModel {

// Adds bits and leaves the others as they were. It works on a locked document too, since no Cos
// document is needed.
void SetDocumentFlags(PDDoc doc, ASUns32 mask) {
  cos::Run([&] {
    Document& document = LiveDocument(doc);
    // Checked before anything changes: one bit outside the settable ones refuses the whole mask.
    if ((mask & ~kDocSettableFlags) != 0) Fail(kErrBadParameter);
    document.flags |= mask;
  });
}

void ClearDocumentFlags(PDDoc doc, ASUns32 mask) {
  cos::Run([&] {
    Document& document = LiveDocument(doc);
    if ((mask & ~kDocSettableFlags) != 0) Fail(kErrBadParameter);
    document.flags &= ~mask;
  });
}

// Gives the version recorded in the document, without reading the catalog again. Either pointer
// may be null when the caller wants only the other number.
void GetVersion(PDDoc doc, ASInt16* major, ASInt16* minor) {
  cos::Run([&] {
    const Document& document = OpenedDocument(doc);
    if (major != nullptr) *major = document.majorVersion;
    if (minor != nullptr) *minor = document.minorVersion;
  });
}

// Reads the catalog at each call. A missing entry, one that is not a name and a name outside the
// table all give kPageModeNotSet.
ASInt16 GetPageMode(PDDoc doc) {
  return cos::Run([&]() -> ASInt16 {
    QPDF& pdf = cos::GetCosDocument(OpenedDocument(doc).cos).Pdf();
    QPDFObjectHandle mode = pdf.getRoot().getKey("/PageMode");
    if (!mode.isName()) return kPageModeNotSet;
    for (const PageModeName& known : kPageModes) {
      if (mode.getName() == known.name) return known.mode;
    }
    return kPageModeNotSet;
  });
}

void SetPageMode(PDDoc doc, ASInt32 mode) {
  cos::Run([&] {
    cos::CosDocument& cosDocument = cos::GetCosDocument(OpenedDocument(doc).cos);
    QPDFObjectHandle root = cosDocument.Pdf().getRoot();
    if (mode == kPageModeNotSet) {
      root.removeKey("/PageMode");
    } else {
      const auto known = std::find_if(std::begin(kPageModes), std::end(kPageModes),
                                      [&](const PageModeName& entry) { return entry.mode == mode; });
      // An unknown mode fails before the catalog is touched or marked as changed.
      if (known == std::end(kPageModes)) Fail(kErrBadParameter);
      root.replaceKey("/PageMode", QPDFObjectHandle::newName(known->name));
    }
    // Editing qpdf's object alone records nothing; the mark puts the catalog among the changes
    // that SaveDocument takes.
    cosDocument.MarkChanged(root.getObjGen());
  });
}

}  // namespace slots::PDModel

namespace slots::Cos {

ASBool DocHasObjectStreams(CosDoc doc) {
  return cos::Run([&]() -> ASBool {
    QPDFObjectHandle trailer = cos::GetCosDocument(doc).Pdf().getTrailer();
    // Objects in object streams can be located only through a cross-reference stream, so the
    // trailer is asked for one: its /Type is /XRef when it is that stream's dictionary, and
    // /XRefStm points to one beside a classic table.
    return trailer.getKey("/Type").isNameAndEquals("/XRef") || trailer.hasKey("/XRefStm");
  });
}

ASBool DocHasFlateStreams(CosDoc doc) {
  return cos::Run([&]() -> ASBool {
    cos::CosDocument& document = cos::GetCosDocument(doc);
    // The scan may have to read many objects, so its answer is kept, false included. SaveDocument
    // clears it after a full rewrite that is not a copy.
    if (!document.flateStreams) document.flateStreams = AnyFlateStream(document.Pdf());
    return *document.flateStreams;
  });
}

// Returns false, with no output written, unless the trailer's /ID is an array of exactly two
// strings.
ASBool DocGetID(CosDoc doc, const char** first, const char** second, ASInt32* firstLength, ASInt32* secondLength) {
  return cos::Run([&]() -> ASBool {
    cos::CosDocument& document = cos::GetCosDocument(doc);
    QPDFObjectHandle id = document.Pdf().getTrailer().getKey("/ID");
    if (!id.isArray() || id.getArrayNItems() != 2) return false;
    QPDFObjectHandle parts[2] = {id.getArrayItem(0), id.getArrayItem(1)};
    if (!parts[0].isString() || !parts[1].isString()) return false;
    const char** bytes[2] = {first, second};
    ASInt32* lengths[2] = {firstLength, secondLength};
    for (int i = 0; i < 2; ++i) {
      // A part for which the caller gave neither pointer is not handed out at all.
      if (bytes[i] == nullptr && lengths[i] == nullptr) continue;
      std::string value = parts[i].getStringValue();
      if (value.size() > static_cast<std::size_t>(std::numeric_limits<ASInt32>::max())) Fail(kErrCosRange);
      // The local string ends with this pass of the loop, so the pointer given to the caller must
      // come from the copy the Cos document keeps.
      const std::string& kept = document.HandOutID(i, std::move(value));
      if (bytes[i] != nullptr) *bytes[i] = kept.c_str();
      // An identifier is raw bytes and may contain zeros, so only this length tells where it ends.
      if (lengths[i] != nullptr) *lengths[i] = static_cast<ASInt32>(kept.size());
    }
    return true;
  });
}

}  // namespace slots::Cos

}  // namespace kestrel::engine
