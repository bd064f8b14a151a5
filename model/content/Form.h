// Forms: the content element of a form XObject, a reusable piece of
// content drawn where the element stands. Made from a content (written as
// a new form XObject of a document, or of the library's scratch document,
// and copied into the document it is placed in when that content is
// written), from an existing form stream, or by the element factory.
#pragma once

#include "model/content/Element.h"

namespace kestrel {

class CContent;
class CDocument;
class CGraphicState;
class COptionalContentContext;
class COptionalContentMembershipDict;
class CPDFStream;

class CForm : public CElement {
 public:
  // Over an existing engine form; takes one engine reference (two
  // released at disposal when extraReference is set).
  CForm(const Container& parent, PDEObject form, bool extraReference);
  // Over a form XObject stream and its resources, drawn through matrix.
  CForm(CosObj stream, CosObj resources, CMatrix matrix);
  // A new form XObject of the scratch document holding the content.
  explicit CForm(const CContent& content);
  // The same in the document given (the scratch document for null).
  CForm(const CContent& content, const CDocument* document);

  PDEObject GetPDEForm() const;
  CForm* Clone() const;
  // The element color conversion, or null when its result is no form.
  CForm* ColorConvert(const CDocument& document, std::int32_t profile, std::int32_t intent, bool flag) const;
  // A new content over the form's own, under the form's parent.
  CContent* GetContent() const;
  // Makes the content the form's and writes it into the form's stream.
  void SetContent(const CContent* content) const;
  CGraphicState* GetGraphicState() const;
  void SetGraphicState(const CGraphicState* state) const;
  CPDFStream* GetStream() const;
  // A new dictionary under the thread's library, or null; null removes.
  COptionalContentMembershipDict* GetOptionalContentMembershipDict() const;
  void SetOptionalContentMembershipDict(const COptionalContentMembershipDict* md) const;
  // Whether the context shows the form, and, given a content (null: none),
  // the marked content around it there; MakeVisible changes states so that
  // it shows, or gives false and changes nothing.
  bool IsCurrentlyVisible(const COptionalContentContext& context) const;
  bool IsCurrentlyVisible(const COptionalContentContext& context, const CContent* content) const;
  bool MakeVisible(COptionalContentContext context, const CContent* content) const;

 private:
  void Build(const CContent& content, PDDoc doc);
};

}  // namespace kestrel
