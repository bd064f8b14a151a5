// Deep copies of objects into a document: the one copier behind ObjCopy
// and the copies of pages. Indirect objects met on the way are queued
// rather than followed, so only direct nesting costs recursion. What a
// reference inside the copy becomes is the part a user of the copier may
// change (Reference); everything else, the hex flags of strings among it,
// is copied the same way for all. Runs with the layer's lock held and fails
// with Fail.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/cos/CosInternal.h"

namespace kestrel::engine::cos {

class Copier {
 public:
  Copier(CosDocument& source, CosDocument& target)
      : source_(source), target_(target), sameDocument_(&source == &target) {}
  virtual ~Copier() = default;
  Copier(const Copier&) = delete;
  Copier& operator=(const Copier&) = delete;

  bool SameDocument() const { return sameDocument_; }
  // Whether the copy made new indirect objects in the target.
  bool MadeObjects() const { return !pending_.empty(); }

  // A value inside the copy: a direct value copied, a reference as
  // Reference says.
  QPDFObjectHandle Value(QPDFObjectHandle value, int depth);
  // A new indirect object of the target to be filled from source by
  // Finish; remembered (when asked) so that references to source lead to it.
  QPDFObjectHandle Reserve(QPDFObjectHandle source, bool remember);
  // A direct copy of the value of object (which may itself be indirect).
  QPDFObjectHandle Direct(QPDFObjectHandle object, int depth);
  // References to source lead to target from now on.
  void Map(QPDFObjectHandle source, QPDFObjectHandle target) { copies_[source.getObjGen()] = target; }
  // Fills every reserved object, then flags the copies of hex strings.
  void Finish();
  // After a failure: what was not filled becomes null (a stream stays
  // empty), so that no placeholder stands for a copy.
  void Abandon() noexcept;
  // After the operation the copy was made for failed: every object it made
  // becomes null as well (a stream stays, emptied), so that none is left
  // behind unreferenced.
  void Discard() noexcept;
  // Runs fill (which reserves, maps and copies), then Finish; after a
  // failure of either, Abandon, and the failure goes on.
  template <class Fill>
  void Complete(Fill&& fill) {
    try {
      fill();
      Finish();
    } catch (...) {
      Abandon();
      throw;
    }
  }

 protected:
  // What a reference to an indirect object of the source becomes: what it
  // was mapped or copied to; within one document the object itself; the
  // null object for a reference to nothing; else a copy made once.
  virtual QPDFObjectHandle Reference(QPDFObjectHandle value);
  // The copy made of or mapped to an indirect source object, or null.
  const QPDFObjectHandle* Copied(QPDFObjectHandle source) const;

 private:
  void FillStream(QPDFObjectHandle source, QPDFObjectHandle copy);

  CosDocument& source_;
  CosDocument& target_;
  bool sameDocument_;
  std::unordered_map<QPDFObjGen, QPDFObjectHandle, ObjGenHash> copies_;
  std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> pending_;  // (source, copy)
  std::size_t filled_ = 0;
  std::vector<QPDFObjectHandle> hexCopies_;
};

}  // namespace kestrel::engine::cos
