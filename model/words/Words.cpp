/*
 * Finds the words of a document's pages and reads their text, quads, attributes and styles from
 * the engine on demand. A finder object stores just its document, version and configuration;
 * GetWordList and EnumWords create a new engine finder for each call. Word and style handles
 * belong to that engine finder, so the wrappers carry a shared holder whose last release destroys
 * it. GetWordList returns the words together, while EnumWords passes them one by one to a
 * procedure, which for a director ends in a .NET delegate.
 */
#include "model/words/Words.h"

#include <sstream>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/EngineText.h"
#include "model/binding/Library.h"
#include "model/color/Color.h"
#include "model/documents/Document.h"
#include "model/framework/Strings.h"

namespace kestrel {

using kestrel::framework::ToWideString;

namespace {

void DestroyEngineFinder(PDWordFinder finder) { binding::PDModel::WordFinderDestroy(finder); }

// Reads the finder through its guard: a disposed finder fails here.
PDWordFinder CreateEngineFinder(const kestrel::framework::WrappedSharedPtr<CWordFinderImpl>& impl) {
  const PDDoc document = impl->document;
  const std::int32_t version = impl->version;
  const boost::shared_ptr<WordFinderConfig> config = impl->config;
  // The engine takes a 16-bit version, so the upper half is dropped: 0x10002 arrives as 2. A
  // finder made without a configuration passes null here.
  return binding::PDModel::WordFinderCreate(document, static_cast<ASInt16>(version & 0xFFFF), 1, config.get());
}

}  // namespace

WordFinderHolder::~WordFinderHolder() {
  try {
    // What is released depends on the maker: GetWordList's function gives back the page's list and
    // destroys the finder, EnumWords' function just destroys it.
    if (release_) release_(finder);
  } catch (...) {
    // The last share went during a disposal: the engine (or the library)
    // may be gone already, and a destructor cannot report it.
  }
}

// ---- styles ----

CStyleImpl::~CStyleImpl() { style = nullptr; }

// The handle is cleared before the share goes, since dropping the last share destroys the engine
// finder that the handle belongs to.
void CStyleImpl::OnDispose() {
  style = nullptr;
  finder.reset();
}

CStyle::CStyle() : HasImplementation([] { return new CStyleImpl(CLibrary::GetCurrentLibrary()); }) {}

CStyle::CStyle(const Container& parent, PDStyle style, SharedWordFinder finder)
    : HasImplementation([&] {
        auto* impl = new CStyleImpl(parent);
        impl->style = style;
        impl->finder = std::move(finder);
        return impl;
      }) {}

CColor CStyle::GetColor() const {
  PDColorValueRec record;
  binding::PDModel::StyleGetColor(Impl()->style, &record);
  return CColor(record);
}

double CStyle::GetFontSize() const {
  // The engine reports sizes in 16.16 fixed point, so 0x000C8000 becomes 12.5.
  return binding::OrbiSupport::FixedToDouble(binding::PDModel::StyleGetFontSize(Impl()->style));
}

std::u16string CStyle::GetFontName() const {
  const PDStyle style = Impl()->style;
  EngineText name;
  const PDFont font = binding::PDModel::StyleGetFont(style);
  binding::PDModel::FontGetName(font, 1, name.Get());
  std::u16string text = name.GetWString();
  // Cuts the name at the first NUL, so that a terminator within the returned text does not end up
  // in the result.
  const std::size_t end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  return text;
}

std::u16string CStyle::ToString() const {
  std::u16string text = u"[color=";
  text += GetColor().ToString();
  std::ostringstream size;
  // Default stream formatting keeps six significant digits: 12.0 prints as 12 and 10.123456 as
  // 10.1235.
  size << GetFontSize();
  text += u", fontsize=" + ToWideString(size.str());
  text += u", fontname=" + GetFontName();
  text += u"]";
  return text;
}

std::u16string CStyleTransition::ToString() const {
  // The qualified call is needed: a bare ToString would call this method again without end.
  return u"[charIndex=" + ToWideString(std::to_string(charIndex)) + u", style=" + CStyle::ToString() + u"]";
}

// ---- words ----

CWordImpl::~CWordImpl() { OnDispose(); }

void CWordImpl::OnDispose() {
  word = nullptr;
  // The last share releases the page's word list and the engine finder.
  SharedWordFinder last;
  // Swapping first leaves the member empty before the release runs at the end of the scope. The
  // destructor calls this method too, and after an earlier disposal it finds nothing left to
  // release.
  last.swap(finder);
}

CWord::CWord() : HasImplementation([] { return new CWordImpl(CLibrary::GetCurrentLibrary()); }) {}

CWord::CWord(const Container& parent, SharedWordFinder finder, PDWord word)
    : HasImplementation([&] {
        auto* impl = new CWordImpl(parent);
        impl->word = word;
        impl->finder = std::move(finder);
        return impl;
      }) {}

std::u16string CWord::GetText() const {
  const PDWord word = Impl()->word;
  // The engine counts bytes, two to a UTF-16 unit: a length of 4 gives 2 units.
  const std::size_t n = binding::PDModel::WordGetTextLength(word) / 2;
  // The engine's big-endian units land in the result itself, then turn
  // to the host's order in place.
  std::u16string text(n, u'\0');
  if (n > 0) binding::PDModel::WordGetText(word, reinterpret_cast<char*>(text.data()), static_cast<ASInt32>(2 * n));
  // Reading single bytes makes this right on hosts of either byte order: 0x00 0x41 becomes 0x0041,
  // the letter A.
  for (char16_t& unit : text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&unit);
    unit = static_cast<char16_t>((bytes[0] << 8) | bytes[1]);
  }
  return text;
}

std::vector<CQuad> CWord::GetQuads() const {
  const PDWord word = Impl()->word;
  std::vector<CQuad> quads;
  // The number of quads is not known beforehand; the first index the engine refuses ends the loop.
  for (ASInt32 q = 0;; ++q) {
    FixedQuad quad;
    if (binding::PDModel::WordGetQuad(word, q, &quad) == 0) break;
    quads.emplace_back(quad);
  }
  return quads;
}

std::vector<CQuad> CWord::GetCharQuads() const {
  const PDWord word = Impl()->word;
  std::vector<CQuad> quads;
  // The bound is the length in bytes, twice the number of UTF-16 units. A refused index is skipped
  // and does not end the loop, so a quad's position in the result need not equal its character
  // index.
  for (ASInt32 i = 0; i < static_cast<ASInt32>(binding::PDModel::WordGetTextLength(word)); ++i) {
    FixedQuad quad;
    if (binding::PDModel::WordGetCharQuad(word, i, &quad) != 0) quads.emplace_back(quad);
  }
  return quads;
}

int CWord::GetAttributes() const {
  const PDWord word = Impl()->word;
  const std::uint32_t high = binding::PDModel::WordGetAttributes(word, 1);
  const std::uint32_t low = binding::PDModel::WordGetAttributes(word, 0);
  // Joins two 16-bit groups and keeps the low 21 bits: high 0x0021 and low 0x0004 join to 0x210004
  // and return 0x010004.
  return static_cast<int>(((high << 16) | low) & 0x1FFFFF);
}

std::vector<CStyleTransition> CWord::GetStyleTransitions() const {
  const auto impl = Impl();
  const PDWord word = impl->word;
  std::vector<ASInt16> offsets(128);
  ASInt16 count = 0;
  for (;;) {
    count = binding::PDModel::WordGetStyleOffsets(word, offsets.data(), static_cast<ASInt32>(offsets.size()));
    // A full buffer may mean that offsets were cut off, so it doubles from 128 and asks again. At
    // 0x8000 entries the loop ends, as a 16-bit signed count cannot reach that size.
    if (count != static_cast<ASInt32>(offsets.size()) || offsets.size() >= 0x8000) break;
    offsets.resize(offsets.size() * 2);
  }
  std::vector<CStyleTransition> transitions;
  const PDWordFinder finder = impl->finder ? impl->finder->finder : nullptr;
  for (ASInt16 i = 0; i < count; ++i) {
    const PDStyle style = binding::PDModel::WordGetStyle(finder, word, i);
    const CStyle made(impl->GetParentContainer(), style, impl->finder);
    // Offsets are in bytes and are halved to match the units of GetText: offset 6 becomes index 3.
    transitions.emplace_back(made, offsets[static_cast<std::size_t>(i)] / 2);
  }
  return transitions;
}

bool CWord::GetIsLastWordInRegion() const { return binding::QMExtras::WordIsLastInRegion(Impl()->word) != 0; }

// ---- the word finder ----

CWordFinderImpl::~CWordFinderImpl() {
  FireDisposed();
  config.reset();
}

CWordFinder::CWordFinder(const CDocument& document, int version, const WordFinderConfig* config)
    : HasImplementation([&] { return new CWordFinderImpl(document); }), Container(ContainerPart()) {
  const auto impl = Impl();
  impl->document = document.GetPDDoc();
  impl->version = version;
  if (config != nullptr) impl->config = boost::shared_ptr<WordFinderConfig>(new WordFinderConfig(*config));
}

std::vector<CWord> CWordFinder::GetWordList(int page) const {
  const PDWordFinder created = CreateEngineFinder(Impl());
  // Destroys the engine finder if acquiring the list or building the holder throws.
  EngineGuard<PDWordFinder> guard(&DestroyEngineFinder, created);
  PDWord* contentOrder = nullptr;
  PDWord* words = nullptr;
  ASInt32 count = 0;
  binding::PDModel::WordFinderAcquireWordList(created, page, &contentOrder, &words, nullptr, &count);
  // Runs when the last word or style lets go, long after this method has returned, so page is
  // captured by value. The list is released before the finder it came from.
  SharedWordFinder holder(new WordFinderHolder(created, [page](PDWordFinder finder) {
    binding::PDModel::WordFinderReleaseWordList(finder, page);
    binding::PDModel::WordFinderDestroy(finder);
  }));
  // From here the holder alone is responsible; with the guard still armed the finder would be
  // destroyed twice.
  guard.Dismiss();
  std::vector<CWord> result;
  // A negative count would turn into a huge size when converted, so it is raised to 0.
  result.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (ASInt32 i = 0; i < count; ++i) result.emplace_back(*this, holder, words[i]);
  return result;
}

namespace {

// Filled by position in EnumWords, so the order of the fields matters. It lives on that method's
// stack, which is enough because the engine calls back before it returns.
struct WordEnumData {
  const CWordFinder* finder;
  SharedWordFinder holder;
  CWordProc* proc;
  boost::function<void()> disposeChildren;
  std::int32_t lastPage = -1;
  // What the procedure threw: it must not unwind through the engine, so
  // it stops the walk and is thrown again once the engine has returned.
  std::exception_ptr failure;
};

ASUns16 WordEnumCallback(PDWordFinder, PDWord word, ASInt32 page, void* data) {
  auto& d = *static_cast<WordEnumData*>(data);
  try {
    // For words on pages 0, 0 and 1 the disposal fires before the first word, since lastPage
    // starts at -1, and again on reaching page 1.
    if (page != d.lastPage) {
      d.disposeChildren();
      d.lastPage = page;
    }
    const CWord made(*d.finder, d.holder, word);
    return d.proc->Call(*d.finder, made, page);
  } catch (...) {
    d.failure = std::current_exception();
    return 0;
  }
}

}  // namespace

std::uint16_t CWordFinder::EnumWords(int page, CWordProc& proc) const {
  // The procedure may delete this wrapper: the walk holds its own copy.
  const CWordFinder finder(*this);
  const PDWordFinder created = CreateEngineFinder(finder.Impl());
  const boost::shared_ptr<CWordFinderImpl> impl = finder.Impl().Get();
  ASUns16 result = 0;
  std::exception_ptr failure;
  {
    // Declared before data and so destroyed after it: the walk's own share of the engine finder
    // goes first, then the disposal fires, also when the engine call throws. Exceptions are
    // swallowed because one leaving a destructor would end the process.
    struct Fire {
      boost::shared_ptr<CWordFinderImpl> impl;
      ~Fire() {
        try {
          impl->FireDisposed();
        } catch (...) {
        }
      }
    } fire{impl};
    WordEnumData data{&finder, SharedWordFinder(new WordFinderHolder(created, &DestroyEngineFinder)), &proc,
                      [impl] { impl->FireDisposed(); }, -1, nullptr};
    result = binding::PDModel::WordFinderEnumWords(created, page, &WordEnumCallback, &data);
    // Copied out because data ends with this block; the rethrow below thus happens after the
    // cleanup.
    failure = data.failure;
  }
  if (failure) std::rethrow_exception(failure);
  return result;
}

// ---- the director ----

std::uint16_t SwigDirector_WordProc::Call(const CWordFinder& finder, const CWord& word, int page) {
  if (!call_) return CWordProc::Call(finder, word, page);
  // The arguments may be locals of the enumeration callback, so the delegate gets heap copies that
  // outlive it. Its answer is folded to 0 or 1: 7 returns 1.
  return call_(new CWordFinder(finder), new CWord(word), page) != 0 ? 1 : 0;
}

}  // namespace kestrel
