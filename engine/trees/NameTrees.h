// Name-tree lookups for the areas that read name trees.
#pragma once

#include <string>

#include "engine/cos/CosInternal.h"

namespace kestrel::engine::trees {

// The value of key (matched by its bytes) in the name tree whose root is
// the live dictionary root; false when the tree has no such key. The value
// comes back as a handle whose edits are changes of the nodes that hold it.
// A tree that cannot be followed fails with kErrBadTree.
bool FindName(cos::Resolved& root, const std::string& key, CosObj* value);

}  // namespace kestrel::engine::trees
