#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "engine/cos/SerialTable.h"

namespace {

using kestrel::ASUns32;
using kestrel::engine::cos::SerialTable;

const QPDFObject* Object(std::uintptr_t n) { return reinterpret_cast<const QPDFObject*>(n * 16); }

// Random sets and erasures, checked against a map after every step: runs
// that wrap round the end of the table and erasures in the middle of a run
// are where a search would stop short.
TEST(SerialTable, AgreesWithAMapThroughGrowthAndErasures) {
  for (const std::uintptr_t keys : {8u, 100u, 5000u}) {
    SerialTable table;
    std::unordered_map<const QPDFObject*, ASUns32> map;
    std::mt19937 random(static_cast<unsigned>(keys));
    for (int step = 0; step < 20000; ++step) {
      const QPDFObject* object = Object(1 + random() % keys);
      if (random() % 3 == 0) {
        table.Erase(object);
        map.erase(object);
      } else {
        const ASUns32 serial = 1 + static_cast<ASUns32>(step);
        table.Set(object, serial);
        map[object] = serial;
      }
      ASSERT_EQ(table.size(), map.size());
      if (step % 97 == 0) {
        for (std::uintptr_t n = 1; n <= keys; ++n) {
          const auto found = map.find(Object(n));
          ASSERT_EQ(table.Find(Object(n)), found == map.end() ? 0u : found->second) << keys << " " << step << " " << n;
        }
      }
    }
    for (std::uintptr_t n = 1; n <= keys; ++n) table.Erase(Object(n));
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.Find(Object(1)), 0u);
  }
}

}  // namespace
