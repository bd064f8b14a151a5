// Handles of name trees and number trees.
#pragma once

#include "engine/include/KestrelCosTypes.h"

namespace kestrel {

// A tree handle has the two words of a CosObj: those of the tree's root
// dictionary. All zero is the null tree.
struct PDNameTree {
  ASUns32 a = 0;
  ASUns32 b = 0;
};
struct PDNumTree {
  ASUns32 a = 0;
  ASUns32 b = 0;
};
// A page label: the two words of its label dictionary; all zero is none.
struct PDPageLabel {
  ASUns32 a = 0;
  ASUns32 b = 0;
};

}  // namespace kestrel
