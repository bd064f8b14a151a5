// The handle serials of a document's direct objects, by qpdf's own object:
// an open-addressed table, as a read of a value looks its object up once
// and a node-based map pays a cache miss for the bucket and another for
// the node. Only the serials are kept, four bytes a place: the object a
// serial stands for is asked of the caller (objectOf), whose entry of the
// serial holds it anyway, so that a large table stays a quarter the size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/include/KestrelCosTypes.h"

class QPDFObject;

namespace kestrel::engine::cos {

// Each call that looks at the table is given objectOf, a function of a
// serial in the table that answers its object; the object of a serial
// must stay the same while the serial is in the table.
class SerialTable {
 public:
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

  // The serial of object, or 0 (no handle has serial 0).
  template <class ObjectOf>
  ASUns32 Find(const QPDFObject* object, const ObjectOf& objectOf) const {
    if (size_ == 0) return 0;
    for (std::size_t i = Home(object);; i = (i + 1) & mask_) {
      const ASUns32 serial = slots_[i];
      if (serial == 0) return 0;
      if (objectOf(serial) == object) return serial;
    }
  }

  // One search for a serial that is added when it is not found: the place
  // of object (not null), with room made for one more first; Serial(place)
  // is 0 when object is not in, and Fill(place, ...) then adds it. Nothing
  // else may change the table in between.
  template <class ObjectOf>
  std::size_t Place(const QPDFObject* object, const ObjectOf& objectOf) {
    if ((size_ + 1) * 4 > slots_.size() * 3) GrowTo(slots_.empty() ? 64 : slots_.size() * 2, objectOf);
    std::size_t i = Home(object);
    while (slots_[i] != 0 && objectOf(slots_[i]) != object) i = (i + 1) & mask_;
    return i;
  }
  ASUns32 Serial(std::size_t place) const { return slots_[place]; }
  // serial (not 0) must already answer the object its place was found for.
  void Fill(std::size_t place, ASUns32 serial) {
    slots_[place] = serial;
    ++size_;
  }

  // Room for count objects in all, made at once: Place then grows no more
  // until the table holds that many.
  template <class ObjectOf>
  void Reserve(std::size_t count, const ObjectOf& objectOf) {
    std::size_t capacity = slots_.empty() ? 64 : slots_.size();
    while (count * 4 > capacity * 3) capacity *= 2;
    if (capacity != slots_.size()) GrowTo(capacity, objectOf);
  }

  // Takes object out; nothing when it is not in.
  template <class ObjectOf>
  void Erase(const QPDFObject* object, const ObjectOf& objectOf) {
    if (size_ == 0) return;
    std::size_t hole = Home(object);
    for (;; hole = (hole + 1) & mask_) {
      if (slots_[hole] == 0) return;
      if (objectOf(slots_[hole]) == object) break;
    }
    // Moves back each later slot of the run that may sit in the hole, so
    // that a search never stops at a hole short of what it looks for.
    for (std::size_t next = (hole + 1) & mask_; slots_[next] != 0; next = (next + 1) & mask_) {
      const std::size_t home = Home(objectOf(slots_[next]));
      // Whether home lies cyclically in (hole, next]: then it stays.
      const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
      if (!stays) {
        slots_[hole] = slots_[next];
        hole = next;
      }
    }
    slots_[hole] = 0;
    --size_;
  }

 private:
  std::size_t Home(const QPDFObject* object) const {
    // Objects made one after another sit side by side in memory and are
    // mostly read in that order again: within a 4 KB page of memory the
    // address keeps its order (its low bits are alignment), so that such a
    // run of reads walks the table rather than missing the cache at each;
    // each page starts at a place of its own (Fibonacci hashing of its
    // number), so that pages spread over the table.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object));
    const std::uint64_t start = ((bits >> 12) * 0x9E3779B97F4A7C15ull) >> shift_;
    return static_cast<std::size_t>(start + (bits >> 4)) & mask_;
  }

  template <class ObjectOf>
  void GrowTo(std::size_t capacity, const ObjectOf& objectOf) {
    // Made first: when memory runs out the table stays as it was.
    std::vector<ASUns32> old(capacity);
    old.swap(slots_);
    mask_ = capacity - 1;
    shift_ = 64;
    for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
    // Each object is in once: it goes to the first free place of its run.
    for (const ASUns32 serial : old) {
      if (serial == 0) continue;
      std::size_t i = Home(objectOf(serial));
      while (slots_[i] != 0) i = (i + 1) & mask_;
      slots_[i] = serial;
    }
  }

  std::vector<ASUns32> slots_;
  std::size_t size_ = 0;
  std::size_t mask_ = 0;
  unsigned shift_ = 64;
};

}  // namespace kestrel::engine::cos
