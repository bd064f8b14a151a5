// Fonts: one public class, CFont, over the engine's system fonts, content
// fonts and document fonts, answering every property from one record of
// font attributes; the holder of a document font, CPDFont; and the record
// of a font's encoding, CEncodingInfo.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/include/KestrelFontTypes.h"
#include "model/framework/Container.h"
#include "model/framework/HasImplementation.h"

namespace kestrel {

class CDocument;
class CPDFDict;

using kestrel::framework::Container;
using kestrel::framework::ContainerImpl;
using kestrel::framework::Disposable;
using kestrel::framework::HasImplementation;

// The engine's record of font attributes, exchanged with it unchanged.
using FontAttributes = PDEFontAttrs;

// The holder of a document font: made under its document, so it is
// disposed when the document goes.
class CPDFontImpl : public ContainerImpl, public Disposable {
 public:
  explicit CPDFontImpl(const Container& parent);
  ~CPDFontImpl() override;
  void OnDispose() override;
  bool Valid() override;

  PDFont pdFont = nullptr;  // the document's; no reference is held
};

class CPDFont : public HasImplementation<CPDFontImpl> {
 public:
  CPDFont(const CDocument& document, PDFont font);

  PDFont GetPDFont() const;
  // The holder's own container: parent of the font dictionary objects.
  Container GetContainer() const;
  bool IsValid() const;
};

class CFontImpl : public ContainerImpl, public Disposable {
 public:
  // An empty font, for the default elements of font vectors.
  explicit CFontImpl(const Container& parent);
  // Over a content font, with a reference of its own.
  CFontImpl(const Container& parent, PDEFont font);
  // Over a document font of a document.
  CFontImpl(const Container& parent, const CDocument& document, PDFont font);
  // Over a system font, with a reference of its own.
  CFontImpl(const Container& parent, PDSysFont font);
  ~CFontImpl() override;

  void OnDispose() override;
  bool Valid() override;
  virtual std::u16string GetName() const;
  virtual std::u16string GetType() const;
  virtual std::u16string GetCidFontType() const;
  virtual std::u16string GetEncoding() const;
  virtual PDEFont GetPDEFont();
  virtual PDEFont GetUnicodePDEFont();
  virtual PDEFont GetPDEFontFromSysFont();
  virtual std::int32_t Unused0() const { return 0; }
  virtual PDFont GetPDFont();
  virtual double GetAscent() const;
  virtual double GetAvgWidth() const;
  virtual double GetCapHeight() const;
  virtual double GetDescent() const;
  virtual double GetItalicAngle() const;
  virtual double GetLeading() const;
  virtual double GetMaxWidth() const;
  virtual double GetMissingWidth() const;
  virtual double GetStemH() const;
  virtual double GetStemV() const;
  virtual double GetXHeight() const;
  virtual bool GetEmbedded();
  virtual std::int16_t GetWritingMode() const;
  virtual CPDFDict* GetPDFDict();

  boost::shared_ptr<CPDFont> documentFont;
  std::int32_t creationFlags = 0;
  PDEFont pdeFont = nullptr;
  PDEFont unicodePDEFont = nullptr;
  PDSysFont sysFont = nullptr;
  PDEFont sysFontPDEFont = nullptr;
  FontAttributes attributes;

  // Replaces the system font (giving back the reference of the one held)
  // and with it the whole attribute record.
  void SetSysFont(PDSysFont font);
  // A new composite content font over the system font, for Unicode text;
  // the caller keeps its reference.
  PDEFont CreateUnicodePDEFont();

 private:
  // The content font of a system font (made by the system-font layer).
  PDEFont MakeSysFontPDEFont();
  void ReleaseHandles() noexcept;
};

// A record of a font's encoding: the name and the glyph name of each of
// the 256 codes. It owns its vector and outlives the font it came from.
class CEncodingInfo {
 public:
  CEncodingInfo() = default;
  ~CEncodingInfo();
  CEncodingInfo(const CEncodingInfo&) = delete;
  CEncodingInfo& operator=(const CEncodingInfo&) = delete;

  std::vector<std::u16string>* CharNames = nullptr;
  std::u16string EncodingName;
};

class CFont : public HasImplementation<CFontImpl>, public Container {
 public:
  // An empty font under the calling thread's library; every property of
  // it fails the validity check.
  CFont();
  explicit CFont(PDEFont font);
  CFont(const CDocument& document, PDFont font);
  explicit CFont(const boost::shared_ptr<CFontImpl>& impl);
  explicit CFont(PDSysFont font);
  // The system font the engine matches for a name ("Family,Bold" too);
  // flags: the creation flags of the content fonts made from it; the
  // writing mode enters only the lookup.
  explicit CFont(const std::u16string& name);
  CFont(const std::u16string& name, std::int32_t flags);
  CFont(const std::u16string& name, std::int32_t flags, std::int32_t writingMode);
  ~CFont() override = default;
  CFont(const CFont&) = default;
  CFont& operator=(const CFont&) = default;

  virtual double GetAscent() const;
  virtual double GetAvgWidth() const;
  virtual double GetCapHeight() const;
  virtual double GetDescent() const;
  virtual std::u16string GetEncoding() const;
  virtual double GetItalicAngle() const;
  virtual double GetLeading() const;
  virtual double GetMaxWidth() const;
  virtual double GetMissingWidth() const;
  virtual std::u16string GetName() const;
  virtual double GetStemH() const;
  virtual double GetStemV() const;
  virtual std::u16string GetType() const;
  virtual std::u16string GetCidFontType() const;
  virtual double GetXHeight() const;
  virtual std::int32_t GetFlags() const;
  virtual CEncodingInfo* GetEncodingInfo() const;
  virtual std::int32_t GetWritingMode() const;
  virtual std::u16string GetEncodingName() const;
  virtual std::vector<std::u16string>* GetCharNames() const;

  PDEFont GetPDEFont() const;
  PDFont GetPDFont() const;
  CPDFDict* GetPDFDict() const;
  bool GetEmbedded() const;
  bool IsFromDoc() const;
  bool HasPDEFont() const;
  bool HasSysFontPDEFont() const;

  PDEFont GetPDEFontFromSysFont() const;
  PDEFont GetUnicodePDEFont() const;
  void EmbedNow(const CDocument& document) const;
  bool IsTextRepresentable(const std::u16string& text) const;
  std::int32_t FindIndexOfFirstUnrepresentableChar(const std::u16string& text) const;
  static std::vector<CFont> GetFontList();
};

// The system font the engine matches for a name and writing mode; no
// reference is taken.
PDSysFont FindSysFontByName(const std::u16string& name, std::int32_t writingMode);

}  // namespace kestrel
