// Updates appended to a document's file: the objects the document's record
// of changes names, written after the file's own bytes with a
// cross-reference section of the file's kind and a trailer that points back
// to the file's own.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qpdf/QPDFObjGen.hh>

#include "engine/documents/Documents.h"

class InputSource;

namespace kestrel::engine {

namespace cos {
class CosDocument;
}

struct UpdatePlan {
  // The file's bytes, copied first; the maker keeps what they are read from
  // alive while the update is written.
  SourceMaker maker;
  std::shared_ptr<InputSource> original;
  long long originalSize = 0;
  // What follows the file's bytes: a line end when the file lacks one, then
  // the new section. Empty when nothing changed.
  std::string section;
  // The record of changes the section was made from.
  std::set<QPDFObjGen> changes;
  // The objects the section defines.
  std::vector<QPDFObjGen> written;
  // The /Size the section gives the file; 0 when it is empty. The next
  // update of the document counts from it once the section is written.
  long long size = 0;
  // The number of the section's cross-reference stream, which the document
  // has not taken yet (CosDocument::TakeNumber); 0 for a table.
  int streamNumber = 0;
};

// The update of a document, or nothing when its file cannot take one (the
// caller then rewrites it in full). Made under the object layer's lock;
// resolves only the changed objects.
std::optional<UpdatePlan> PlanUpdate(Document& document, cos::CosDocument& cos);

// Writes the file's bytes (unless the section goes after them where they
// are) and then the section in pieces, each given to write; report hears
// the bytes done out of all. Needs no lock.
void WriteUpdate(const UpdatePlan& plan, const std::function<void(const char*, std::size_t)>& write,
                 const std::function<void(long long done, long long total)>& report, bool withOriginal = true);

}  // namespace kestrel::engine
