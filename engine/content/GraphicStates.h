// The content objects a graphic-state record names besides color spaces:
// extended graphic states and patterns, each over the resource it stands
// for, so that a record set back on an element names the very resource
// it came from and the writer keeps its name.
#pragma once

#include "engine/content/ContentTree.h"

namespace kestrel::engine::content {

class ExtGStateObject final : public ContentObject {
 public:
  ExtGStateObject(ResourcePtr resource, CosObj dict) : resource(std::move(resource)), dict(dict) {}
  const ResourcePtr resource;  // "/ExtGState": the dictionary and its document
  const CosObj dict;
};

class PatternObject final : public ContentObject {
 public:
  PatternObject(ResourcePtr resource, CosObj object) : resource(std::move(resource)), object(object) {}
  const ResourcePtr resource;  // "/Pattern"
  const CosObj object;
};

}  // namespace kestrel::engine::content
