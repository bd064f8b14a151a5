// PostScript XObjects: the content element of a /Subtype /PS stream, which
// PDF consumers pass to PostScript devices. Made by the element factory, or
// from a .NET byte source whose bytes become the stream's data.
#pragma once

#include "model/content/Element.h"

namespace kestrel {

class BaseInputNozzle;
class CPDFStream;

class CPostScript : public CElement {
 public:
  // Over an existing engine PostScript element, under the thread's
  // library; takes one engine reference.
  explicit CPostScript(PDEObject element);
  // A new PostScript XObject of the library's scratch document, its data
  // read from the nozzle here and Flate-encoded; the nozzle is not kept.
  // A null nozzle raises std::invalid_argument.
  explicit CPostScript(BaseInputNozzle* nozzle);

  // The XObject stream, under the element's parent.
  CPDFStream* GetStream() const;
};

}  // namespace kestrel
