// JBIG2Decode: the segments of a stream and of its globals, read in order
// and decoded onto the first page, which becomes the image's samples.
#include "engine/images/Jbig2.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/cos/CosInternal.h"
#include "engine/images/Jbig2Internal.h"

namespace kestrel::engine::images {

namespace jbig2 {
namespace {

// Serves two fields of the stream: a segment length not known when its header was written, and a
// page height left open until the stripes or regions show it.
constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
constexpr std::uint8_t kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
// Referred-to lists longer than any real stream holds are refused before
// they are read.
constexpr std::uint32_t kMaxReferred = 1u << 16;

// The values are the stream's own six-bit type numbers, compared directly with Header::type, so
// they cannot be renumbered. Place keeps the intermediate kinds for a later refinement and draws
// the immediate ones on the page.
enum SegmentType : std::uint8_t {
  kSymbolDictionary = 0,
  kIntermediateText = 4,
  kImmediateText = 6,
  kImmediateLosslessText = 7,
  kPatternDictionary = 16,
  kIntermediateHalftone = 20,
  kImmediateHalftone = 22,
  kImmediateLosslessHalftone = 23,
  kIntermediateGeneric = 36,
  kImmediateGeneric = 38,
  kImmediateLosslessGeneric = 39,
  kIntermediateRefinement = 40,
  kImmediateRefinement = 42,
  kImmediateLosslessRefinement = 43,
  kPageInformation = 48,
  kEndOfPage = 49,
  kEndOfStripe = 50,
  kEndOfFile = 51,
  kTables = 53,
};

// The fields shared by all segments. The page is 0 for a segment tied to no page, and the length
// may be kUnknown, which Run has to resolve before it cuts out the data.
struct Header {
  std::uint32_t number = 0;
  std::uint8_t type = 0;
  std::vector<std::uint32_t> referred;
  std::uint32_t page = 0;
  std::uint32_t length = 0;
};

Header ReadHeader(Reader& r) {
  Header h;
  h.number = r.U32();
  const std::uint8_t flags = r.U8();
  h.type = flags & 0x3F;
  const bool longPage = (flags & 0x40) != 0;
  const std::uint8_t first = r.U8();
  // The top three bits hold a count of 0 to 4, or 7 to announce the long form; 5 and 6 have no
  // meaning and are refused below.
  std::uint32_t count = first >> 5;
  if (count == 7) {
    // The long form: a 29-bit count, then a retention bit for each referred
    // segment and one for this segment.
    const std::uint32_t rest = (std::uint32_t{first} << 24) | (std::uint32_t{r.U8()} << 16) |
                               (std::uint32_t{r.U8()} << 8) | r.U8();
    count = rest & 0x1FFFFFFF;
    if (count > kMaxReferred) throw Jbig2Error("JBIG2 segment refers to too many segments");
    // Rounds count + 1 retention bits up to whole bytes: a count of 7 gives 15 / 8 = 1 byte, a
    // count of 8 gives 16 / 8 = 2.
    r.Skip((static_cast<std::size_t>(count) + 8) / 8);
  } else if (count > 4) {
    throw Jbig2Error("JBIG2 segment header's referred-to count is invalid");
  }
  // The width of each referred number follows from this segment's own number, not from a flag:
  // segment 256 uses one byte, 257 two and 65537 four.
  const int size = h.number <= 256 ? 1 : h.number <= 65536 ? 2 : 4;
  // The whole list is asked for before memory is reserved. With the limit above it is at most
  // 65536 * 4 bytes.
  r.Need(static_cast<std::size_t>(count) * static_cast<std::size_t>(size));
  h.referred.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    h.referred.push_back(size == 1 ? r.U8() : size == 2 ? r.U16() : r.U32());
  }
  h.page = longPage ? r.U32() : r.U8();
  h.length = r.U32();
  return h;
}

// Takes exactly 17 bytes, four 32-bit values and one of flags, and leaves the reader at the flags
// of the region's own kind, where the callers go on reading.
RegionInfo ReadRegionInfo(Reader& r) {
  RegionInfo info;
  info.width = r.U32();
  info.height = r.U32();
  info.x = r.S32();
  info.y = r.S32();
  const std::uint8_t flags = r.U8();
  if ((flags & 7) > 4) throw Jbig2Error("JBIG2 region combination operator is invalid");
  // The stream's number is cast as it stands, so ComposeOp's values have to stay equal to the
  // operators 0 to 4.
  info.op = static_cast<ComposeOp>(flags & 7);
  return info;
}

// An immediate generic region of unknown length ends at the marker its
// coding leaves (0xFF 0xAC for arithmetic, 0x00 0x00 for MMR data),
// followed by the count of rows it holds.
std::size_t UnknownGenericLength(const std::uint8_t* data, std::size_t size, std::uint32_t& rows) {
  constexpr std::size_t kFixed = 18;  // region information and flags
  if (size < kFixed) throw Jbig2Error("JBIG2 generic region cut short");
  const std::uint8_t flags = data[17];
  const bool mmr = (flags & 1) != 0;
  // The adaptive pixel bytes are passed over, since their values could look like the marker: four
  // pairs for template 0, one pair for the others, none for MMR. With template 0 the search starts
  // at byte 18 + 8 = 26.
  const std::size_t at = mmr ? 0 : ((flags >> 1) & 3) == 0 ? 8 : 2;
  const std::uint8_t m0 = mmr ? 0x00 : 0xFF;
  const std::uint8_t m1 = mmr ? 0x00 : 0xAC;
  // Six bytes have to remain, two of marker and four of row count, so the count can be read
  // without passing the end. The length returned includes both.
  for (std::size_t i = kFixed + at; i + 6 <= size; ++i) {
    if (data[i] == m0 && data[i + 1] == m1) {
      Reader count(data + i + 2, 4);
      rows = count.U32();
      return i + 6;
    }
  }
  throw Jbig2Error("JBIG2 generic region of unknown length has no end");
}

// Holds what outlives a single segment: dictionaries, unrefined regions and the page. Run is
// called for the globals first and then for the image's stream on the same object, so that the
// second can refer to segments of the first; Samples comes last. The budget is the caller's and
// has to outlive the decoder.
class PageDecoder {
 public:
  explicit PageDecoder(Budget& budget) : budget_(budget) {}

  void Run(const std::string& bytes, bool globals) {
    // The globals' end (of a page or file) does not end the stream.
    done_ = false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    Reader r(data, bytes.size());
    bool randomAccess = false;
    // The file header is optional and is looked for only in the image's own stream. Nine bytes
    // cover the identifier and the flags read after it.
    if (!globals && bytes.size() >= 9 && std::memcmp(data, kFileId, 8) == 0) {
      r.Skip(8);
      const std::uint8_t flags = r.U8();
      randomAccess = (flags & 1) == 0;
      // The count is there only when bit 1 is clear: flags of 1 mean a sequential file with a
      // 13-byte header, flags of 3 one with 9 bytes.
      if ((flags & 2) == 0) r.Skip(4);  // the page count
    }
    if (randomAccess) {
      // Every header first, up to the end of file; the data follow in order.
      std::vector<Header> headers;
      while (r.Remaining() > 0) {
        headers.push_back(ReadHeader(r));
        // Here the data lie apart from their headers, so each segment's start is found only by
        // adding up the lengths before it.
        if (headers.back().length == kUnknown) throw Jbig2Error("JBIG2 segment of unknown length in a random-access file");
        if (headers.back().type == kEndOfFile) break;
      }
      for (const Header& h : headers) {
        if (done_) break;
        r.Need(h.length);
        // Each segment gets a reader of its own, bounded by its length. The outer reader moves on
        // by that length whatever the decoder consumed, so unread bytes do not shift the next
        // segment.
        Reader segment(r.Here(), h.length);
        r.Skip(h.length);
        Segment(h, segment, false, 0);
      }
      return;
    }
    while (r.Remaining() > 0 && !done_) {
      const Header h = ReadHeader(r);
      std::size_t length = h.length;
      std::uint32_t rows = 0;
      const bool unknown = h.length == kUnknown;
      if (unknown) {
        // Only an immediate generic region can be measured by searching for its end marker.
        if (h.type != kImmediateGeneric && h.type != kImmediateLosslessGeneric) {
          throw Jbig2Error("JBIG2 segment of unknown length");
        }
        length = UnknownGenericLength(r.Here(), r.Remaining(), rows);
      }
      r.Need(length);
      Reader segment(r.Here(), length);
      r.Skip(length);
      Segment(h, segment, unknown, rows);
    }
  }

  // The page as PDF's samples: width x height, 0 black, cropped or padded
  // with white.
  std::string Samples(long width, long height) const {
    if (!havePage_) throw Jbig2Error("JBIG2 stream has no page");
    const std::size_t stride = (static_cast<std::size_t>(width) + 7) / 8;
    // Starts all white, so rows below the page's last one need no further work.
    std::string out(stride * static_cast<std::size_t>(height), '\xff');
    const std::uint32_t rows = std::min<std::uint64_t>(page_.Height(), static_cast<std::uint64_t>(height));
    const std::size_t copy = std::min(stride, page_.Stride());
    const std::uint32_t cols = std::min<std::uint64_t>(page_.Width(), static_cast<std::uint64_t>(width));
    for (std::uint32_t y = 0; y < rows; ++y) {
      const std::uint8_t* src = page_.Row(y);
      auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + stride * y);
      // A set bit is black in JBIG2 but white in the samples, so every byte is inverted.
      for (std::size_t i = 0; i < copy; ++i) dst[i] = static_cast<std::uint8_t>(~src[i]);
      // Pixels past the page's right edge are white.
      if (cols % 8 != 0 && cols / 8 < stride) dst[cols / 8] = static_cast<std::uint8_t>(dst[cols / 8] | (0xFFu >> (cols % 8)));
      for (std::size_t i = (cols + 7) / 8; i < copy; ++i) dst[i] = 0xFF;
    }
    return out;
  }

 private:
  // The pointers lead into stored_, whose map nodes stay put when others are added. Header order
  // is kept. A segment that was handled but stored nothing, such as a region, is passed over; a
  // number not yet seen is an error.
  Referred ReferredOf(const Header& h) const {
    Referred referred;
    for (const std::uint32_t n : h.referred) {
      if (const auto it = stored_.find(n); it != stored_.end()) {
        referred.push_back(&it->second);
      } else if (seen_.count(n) == 0) {
        throw Jbig2Error("JBIG2 segment refers to a missing segment");
      }
    }
    return referred;
  }

  void Segment(const Header& h, Reader& data, bool unknownLength, std::uint32_t rows) {
    // Segments of later pages are not the image.
    if (h.page != 0 && havePage_ && h.page != pageNumber_) return;
    // Page 0 passes this test, which lets shared dictionaries come before the page information.
    if (h.page != 0 && !havePage_ && h.type != kPageInformation && h.type != kEndOfFile) {
      throw Jbig2Error("JBIG2 region before its page information");
    }
    switch (h.type) {
      case kSymbolDictionary: {
        // Decoded into a local first, because the result may replace an entry of the same number
        // that the referred pointers still lead to.
        Stored s = DecodeSymbolDictionary(data, ReferredOf(h), budget_);
        s.type = h.type;
        stored_[h.number] = std::move(s);
        break;
      }
      case kPatternDictionary: {
        Stored s = DecodePatternDictionary(data, budget_);
        s.type = h.type;
        stored_[h.number] = std::move(s);
        break;
      }
      case kTables: {
        Stored s = DecodeTableSegment(data);
        s.type = h.type;
        stored_[h.number] = std::move(s);
        break;
      }
      case kIntermediateText:
      case kImmediateText:
      case kImmediateLosslessText: {
        const RegionInfo info = ReadRegionInfo(data);
        Place(h, DecodeTextRegion(info, data, ReferredOf(h), budget_), info);
        break;
      }
      case kIntermediateHalftone:
      case kImmediateHalftone:
      case kImmediateLosslessHalftone: {
        const RegionInfo info = ReadRegionInfo(data);
        Place(h, DecodeHalftoneRegion(info, data, ReferredOf(h), budget_), info);
        break;
      }
      case kIntermediateGeneric:
      case kImmediateGeneric:
      case kImmediateLosslessGeneric: Generic(h, data, unknownLength, rows); break;
      case kIntermediateRefinement:
      case kImmediateRefinement:
      case kImmediateLosslessRefinement: Refinement(h, data); break;
      case kPageInformation: PageInformation(h, data); break;
      case kEndOfPage:
        if (havePage_ && h.page == pageNumber_) done_ = true;
        break;
      case kEndOfStripe: {
        // The segment gives the stripe's last row counted from 0, so row 99 means a height of 100.
        // The sum is made in 64 bits because the largest value would wrap to 0.
        const std::uint64_t end = std::uint64_t{data.U32()} + 1;
        if (havePage_ && unknownHeight_) GrowPage(end);
        break;
      }
      case kEndOfFile: done_ = true; break;
      default: break;  // profiles, extensions and unknown segments change nothing drawn
    }
    // Reached only after the segment was handled, so a segment cannot satisfy a reference to
    // itself.
    seen_.insert(h.number);
  }

  void Generic(const Header& h, Reader& data, bool unknownLength, std::uint32_t rows) {
    RegionInfo info = ReadRegionInfo(data);
    if (unknownLength) {
      if (rows > info.height) throw Jbig2Error("JBIG2 generic region holds more rows than its height");
      // The count found behind the marker replaces the declared height and can only lower it: 100
      // declared and 60 counted give a bitmap of 60 rows.
      info.height = rows;
    }
    const std::uint8_t flags = data.U8();
    const bool mmr = (flags & 1) != 0;
    GenericParams params;
    params.width = info.width;
    params.height = info.height;
    params.templ = (flags >> 1) & 3;
    params.tpgdon = (flags & 8) != 0;
    if (flags & 0x10) throw Jbig2Error("JBIG2 generic region with twelve adaptive pixels is not decoded");
    Bitmap bitmap;
    if (mmr) {
      bitmap = DecodeMmr(info.width, info.height, data, budget_);
    } else {
      const int pairs = params.templ == 0 ? 4 : 1;
      // One signed x and y for each adaptive pixel. They have to be read before the arithmetic
      // decoder is made, which takes all the bytes that remain.
      for (int i = 0; i < 2 * pairs; ++i) params.at[i] = data.S8();
      budget_.Allow(info.width, info.height);
      ArithDecoder decoder(data.Here(), data.Remaining());
      Contexts contexts(GenericContextCount(params.templ), 0);
      bitmap = DecodeGeneric(params, decoder, contexts, budget_);
    }
    Place(h, std::move(bitmap), info);
  }

  void Refinement(const Header& h, Reader& data) {
    const RegionInfo info = ReadRegionInfo(data);
    const std::uint8_t flags = data.U8();
    RefinementParams params;
    params.width = info.width;
    params.height = info.height;
    params.templ = flags & 1;
    params.tpgron = (flags & 2) != 0;
    if (params.templ == 0) {
      for (int i = 0; i < 4; ++i) params.at[i] = data.S8();
    }
    budget_.Allow(info.width, info.height);
    // The region refines the intermediate region it refers to, or else
    // the part of the page it covers.
    Bitmap pagePart;
    const Bitmap* reference = nullptr;
    // Declared outside the loop because reference points to it until the decoding below is
    // finished.
    Bitmap referred;
    for (const std::uint32_t n : h.referred) {
      if (const auto it = regions_.find(n); it != regions_.end()) {
        // An intermediate region serves the one refinement of it.
        referred = std::move(it->second);
        // The size is read from the new owner, as the map's bitmap has just been moved from.
        kept_ -= std::uint64_t{referred.Width()} * referred.Height();
        regions_.erase(it);
        reference = &referred;
        break;
      }
    }
    if (reference == nullptr) {
      // A reference that names no kept region is an error; the page is used only when the segment
      // refers to nothing.
      if (!h.referred.empty()) throw Jbig2Error("JBIG2 refinement refers to no region");
      if (!havePage_) throw Jbig2Error("JBIG2 refinement without a page");
      pagePart = Bitmap(info.width, info.height);
      // The negative offset brings the region's corner to the origin: for a region at (100, 50),
      // page pixel (100, 50) lands on (0, 0). Widening first keeps the negation of the lowest
      // 32-bit value from overflowing.
      pagePart.Compose(page_, -static_cast<std::int64_t>(info.x), -static_cast<std::int64_t>(info.y), ComposeOp::Replace);
      reference = &pagePart;
    }
    params.reference = reference;
    ArithDecoder decoder(data.Here(), data.Remaining());
    Contexts contexts(RefinementContextCount(params.templ), 0);
    // Placed with its own operator: a refinement of the page replaces what
    // it refines when its operator says so.
    Place(h, DecodeRefinement(params, decoder, contexts, budget_), info);
  }

  void Place(const Header& h, Bitmap bitmap, const RegionInfo& info) {
    if (h.type == kIntermediateText || h.type == kIntermediateHalftone || h.type == kIntermediateGeneric ||
        h.type == kIntermediateRefinement) {
      // What waits to be refined is held within one bitmap's budget.
      const std::uint64_t pixels = std::uint64_t{bitmap.Width()} * bitmap.Height();
      // The inner minimum keeps the unsigned subtraction from wrapping. With a limit of 1000 and
      // 900 kept, 100 more pixels pass and 101 do not.
      if (pixels > budget_.maxPixels - std::min(kept_, budget_.maxPixels)) {
        throw Jbig2TooLarge("JBIG2 intermediate regions beyond the image budget");
      }
      if (const auto it = regions_.find(h.number); it != regions_.end()) {
        kept_ -= std::uint64_t{it->second.Width()} * it->second.Height();
      }
      kept_ += pixels;
      regions_[h.number] = std::move(bitmap);
      return;
    }
    if (!havePage_) throw Jbig2Error("JBIG2 region without a page");
    // A page of open height is extended before drawing: a region at y 200 with 50 rows needs 250.
    // The sign test keeps a negative y out of the unsigned cast.
    if (unknownHeight_ && info.y >= 0) GrowPage(static_cast<std::uint64_t>(info.y) + bitmap.Height());
    page_.Compose(bitmap, info.x, info.y, info.op);
  }

  void PageInformation(const Header& h, Reader& data) {
    if (havePage_) {
      done_ = true;  // a second page: the image is the first
      return;
    }
    const std::uint32_t width = data.U32();
    const std::uint32_t height = data.U32();
    data.Skip(8);  // resolutions
    const std::uint8_t flags = data.U8();
    data.U16();  // striping: stripes end with their own segments
    defaultPixel_ = (flags >> 2) & 1;
    unknownHeight_ = height == kUnknown;
    budget_.Allow(width, unknownHeight_ ? 0 : height);
    // A page of open height starts with no rows and gets them from GrowPage, through end-of-stripe
    // segments and placed regions.
    page_ = Bitmap(width, unknownHeight_ ? 0 : height);
    if (defaultPixel_ && !page_.Bits().empty()) page_.Fill(1);
    pageNumber_ = h.page;
    havePage_ = true;
  }

  // Only ever adds rows, passing on the page's default pixel for them. The budget is asked with
  // the 64-bit height before it is narrowed.
  void GrowPage(std::uint64_t height) {
    if (height <= page_.Height()) return;
    budget_.Allow(page_.Width(), height);
    page_.Grow(static_cast<std::uint32_t>(height), defaultPixel_);
  }

  Budget& budget_;
  std::map<std::uint32_t, Stored> stored_;
  std::map<std::uint32_t, Bitmap> regions_;  // intermediate results, until refined
  std::uint64_t kept_ = 0;                    // their pixels
  // Numbers of all segments handled, including those that left nothing in stored_, so that
  // ReferredOf can tell them from missing ones.
  std::set<std::uint32_t> seen_;
  Bitmap page_;
  // Means something only once havePage_ is set.
  std::uint32_t pageNumber_ = 0;
  bool havePage_ = false;
  bool unknownHeight_ = false;
  bool done_ = false;
  int defaultPixel_ = 0;
};

}  // namespace
}  // namespace jbig2

// The requested size is checked before any decoding, so Samples gets positive dimensions. The
// decoder's own exceptions end here as the engine's error codes, and damaged data keep their
// message.
std::string DecodeJbig2(const std::string& data, const std::string& globals, long width, long height,
                        jbig2::Budget& budget) {
  if (width <= 0 || height <= 0 || !limits::ImageWithinBudget(static_cast<std::uint64_t>(width),
                                                              static_cast<std::uint64_t>(height), 1, 1)) {
    cos::Fail(kErrImageTooLarge);
  }
  try {
    jbig2::PageDecoder decoder(budget);
    if (!globals.empty()) decoder.Run(globals, true);
    decoder.Run(data, false);
    return decoder.Samples(width, height);
  } catch (const jbig2::Jbig2TooLarge&) {
    cos::Fail(kErrImageTooLarge);
  } catch (const jbig2::Jbig2Error& e) {
    cos::Fail(kErrImageDataDamaged, e.what());
  }
}

// Gives this one image a fresh default budget; the other overload lets the caller supply its own.
std::string DecodeJbig2(const std::string& data, const std::string& globals, long width, long height) {
  jbig2::Budget budget;
  return DecodeJbig2(data, globals, width, height, budget);
}

}  // namespace kestrel::engine::images
