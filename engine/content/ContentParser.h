// Reading a content stream into elements. The stream is read once, front
// to back; damage is repaired as readers repair it, each repair noted:
// an extra Q, ET or EMC is ignored, what is still open at the end is
// closed, an operator with bad operands is dropped with them, and a stream
// that ends inside an inline image or a compound operand keeps what came
// before. Nesting of q, marked content and compound operands beyond the
// engine's limit is an error (kErrContentTooDeep).
#pragma once

#include <string>
#include <vector>

#include "engine/content/ContentTree.h"

namespace kestrel::engine::content {

struct ParseResult {
  std::vector<ElementPtr> elements;
  std::vector<Repair> repairs;
};

// resources: the dictionary names are looked up in (may be null); cosId:
// the document the elements' objects belong to; holder: the indirect
// object that holds resources when it is direct (a page). Runs under its
// lock and fails with cos::Fail. drawing: the elements are only drawn and
// then dropped, so a text's TJ arrays of strings and numbers are read as
// plain values (Op::textArray) rather than objects.
ParseResult ParseContent(const std::string& data, QPDFObjectHandle resources, ASUns32 cosId,
                         QPDFObjGen holder = QPDFObjGen(), bool drawing = false);

}  // namespace kestrel::engine::content
