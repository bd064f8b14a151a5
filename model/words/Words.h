// Word extraction: the word finder of a document, the words it finds with
// their text, quads, attributes and style runs, and the styles of those
// runs. Words and styles are children of their finder; a page's word list
// lives as long as a word (or a style) still holds a share of it.
#pragma once

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/include/KestrelWordTypes.h"
#include "model/binding/Geometry.h"
#include "model/framework/Container.h"
#include "model/framework/HasImplementation.h"
#include "model/interop/CallbackClasses.h"

namespace kestrel {

class CColor;
class CDocument;
class CWordFinder;
class CWord;

using kestrel::framework::Container;
using kestrel::framework::ContainerImpl;
using kestrel::framework::Disposable;
using kestrel::framework::HasImplementation;

using WordFinderConfig = PDWordFinderConfigRec;

// One engine finder, shared by the words (and styles) made from it; its
// release action runs once, when the last share goes.
class WordFinderHolder {
 public:
  WordFinderHolder(PDWordFinder finder, boost::function<void(PDWordFinder)> release)
      : finder(finder), release_(std::move(release)) {}
  ~WordFinderHolder();
  WordFinderHolder(const WordFinderHolder&) = delete;
  WordFinderHolder& operator=(const WordFinderHolder&) = delete;
  const PDWordFinder finder;

 private:
  boost::function<void(PDWordFinder)> release_;
};
using SharedWordFinder = boost::shared_ptr<WordFinderHolder>;

class CStyleImpl : public Disposable {
 public:
  explicit CStyleImpl(const Container& parent) : Disposable(parent) {}
  ~CStyleImpl() override;
  void OnDispose() override;
  // Only while it has an engine style: a default style has none.
  bool Valid() override { return style != nullptr; }

  PDStyle style = nullptr;
  // The word list the style belongs to stays while the style does.
  SharedWordFinder finder;
};

class CStyle : public HasImplementation<CStyleImpl> {
 public:
  CStyle();
  CStyle(const Container& parent, PDStyle style, SharedWordFinder finder);

  CColor GetColor() const;
  double GetFontSize() const;
  std::u16string GetFontName() const;
  std::u16string ToString() const;
};

class CStyleTransition : public CStyle {
 public:
  CStyleTransition() = default;
  CStyleTransition(const CStyle& style, int charIndex) : CStyle(style), charIndex(charIndex) {}
  int GetCharIndex() const { return charIndex; }
  std::u16string ToString() const;

  std::int32_t charIndex = 0;
};

class CWordImpl : public Disposable {
 public:
  explicit CWordImpl(const Container& parent) : Disposable(parent) {}
  ~CWordImpl() override;
  void OnDispose() override;
  // Only while it has an engine word: a default word has none.
  bool Valid() override { return word != nullptr; }

  PDWord word = nullptr;
  SharedWordFinder finder;
};

class CWord : public HasImplementation<CWordImpl> {
 public:
  CWord();
  CWord(const Container& parent, SharedWordFinder finder, PDWord word);

  std::u16string GetText() const;
  std::vector<CQuad> GetQuads() const;
  std::vector<CQuad> GetCharQuads() const;
  int GetAttributes() const;
  std::vector<CStyleTransition> GetStyleTransitions() const;
  bool GetIsLastWordInRegion() const;
};

class CWordProc {
 public:
  virtual ~CWordProc() = default;
  // Whether the enumeration goes on; the default stops it.
  virtual std::uint16_t Call(const CWordFinder&, const CWord&, int) { return 0; }
};

class SwigDirector_WordProc : public CWordProc, public Swig::Director {
 public:
  using CallDelegate = std::uint32_t (*)(void* finder, void* word, std::int32_t page);
  std::uint16_t Call(const CWordFinder& finder, const CWord& word, int page) override;
  void Connect(CallDelegate call) { call_ = call; }

 private:
  CallDelegate call_ = nullptr;
};

class CWordFinderImpl : public ContainerImpl, public Disposable {
 public:
  explicit CWordFinderImpl(const Container& parent) : Disposable(parent) {}
  ~CWordFinderImpl() override;
  void OnDispose() override { FireDisposed(); }
  void FireDisposed() { DisposeConnectedChildren(); }

  boost::shared_ptr<WordFinderConfig> config;
  PDDoc document = nullptr;
  std::int32_t version = 0;
};

class CWordFinder : public HasImplementation<CWordFinderImpl>, public Container {
 public:
  CWordFinder(const CDocument& document, int version, const WordFinderConfig* config);
  CWordFinder(const CDocument& document, int version, const WordFinderConfig& config)
      : CWordFinder(document, version, &config) {}

  std::vector<CWord> GetWordList(int page) const;
  std::uint16_t EnumWords(int page, CWordProc& proc) const;
};

}  // namespace kestrel
