// Writing a content back as one content stream. Each element is written
// after only the changes of state between it and what was written before:
// a clip it lacks is left by Q, one it needs is set after a q, and its
// matrix is reached by one cm from the current one. q and Q are balanced
// at the end and inside every marked-content sequence the writer opens.
//
// Resources keep their names where the dictionary the content was read
// with names the same object; others get a free name. Objects of another
// document are copied into the target once (the copies are remembered in
// copies, across writes).
#pragma once

#include <map>
#include <string>
#include <utility>

#include "engine/content/ContentTree.h"
#include "engine/cos/CosInternal.h"

namespace kestrel::engine::content {

// Copies made of other documents' objects: (document, object) -> copy.
using CopyCache = std::map<std::pair<ASUns32, QPDFObjGen>, QPDFObjGen>;

struct Written {
  std::string data;  // the operators, not compressed
  // The resources to use: the content's own when nothing was added or
  // left out (then changed is false), else a new direct dictionary.
  QPDFObjectHandle resources;
  bool changed = false;
};

// Runs with the locks of the target and of every document the elements
// name held; fails with cos::Fail. With prune (a converted content), the
// resources written name only what the operators name: the originals a
// conversion replaced leave.
Written WriteContent(const Content& content, cos::CosDocument& target, CopyCache& copies, bool prune = false);

// The locks WriteContent needs besides the target's, in lock order.
std::vector<cos::LockRef> LocksOfSources(const Content& content, ASUns32 targetId);

// A number as the writer writes it: shortest form that reads back the same,
// without exponent.
void AppendNumber(std::string& out, double value);

}  // namespace kestrel::engine::content
