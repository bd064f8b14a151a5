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

// Random additions and erasures, checked against a map after every step:
// runs that wrap round the end of the table and erasures in the middle of a
// run are where a search would stop short. The table keeps serials only and
// asks objectOf for the object of each, as a document asks its entries.
TEST(SerialTable, AgreesWithAMapThroughGrowthAndErasures) {
  for (const std::uintptr_t keys : {8u, 100u, 5000u}) {
    SerialTable table;
    std::unordered_map<const QPDFObject*, ASUns32> map;
    std::vector<const QPDFObject*> objectOfSerial(1);  // serial 0 is no handle's
    const auto objectOf = [&](ASUns32 serial) { return objectOfSerial.at(serial); };
    std::mt19937 random(static_cast<unsigned>(keys));
    for (int step = 0; step < 20000; ++step) {
      const QPDFObject* object = Object(1 + random() % keys);
      const bool erase = random() % 3 == 0;
      if (erase || map.count(object) != 0) {  // a new serial replaces the old one
        table.Erase(object, objectOf);
        map.erase(object);
      }
      if (!erase) {
        const auto serial = static_cast<ASUns32>(objectOfSerial.size());
        objectOfSerial.push_back(object);
        const std::size_t place = table.Place(object, objectOf);
        ASSERT_EQ(table.Serial(place), 0u);
        table.Fill(place, serial);
        map[object] = serial;
      }
      ASSERT_EQ(table.size(), map.size());
      if (step % 97 == 0) {
        for (std::uintptr_t n = 1; n <= keys; ++n) {
          const auto found = map.find(Object(n));
          ASSERT_EQ(table.Find(Object(n), objectOf), found == map.end() ? 0u : found->second)
              << keys << " " << step << " " << n;
        }
      }
    }
    for (std::uintptr_t n = 1; n <= keys; ++n) table.Erase(Object(n), objectOf);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.Find(Object(1), objectOf), 0u);
  }
}

// Room made at once for a run: what was in stays found, and the run goes
// in and is found, as the direct objects made since the last look up do.
TEST(SerialTable, ReservedRoomKeepsWhatWasInAndTakesTheRun) {
  SerialTable table;
  std::vector<const QPDFObject*> objectOfSerial(1);
  const auto objectOf = [&](ASUns32 serial) { return objectOfSerial.at(serial); };
  auto add = [&](std::uintptr_t n) {
    objectOfSerial.push_back(Object(n * 7));  // spaced as qpdf's objects are
    const std::size_t place = table.Place(Object(n * 7), objectOf);
    ASSERT_EQ(table.Serial(place), 0u);
    table.Fill(place, static_cast<ASUns32>(objectOfSerial.size() - 1));
  };
  for (std::uintptr_t n = 1; n <= 10; ++n) add(n);
  table.Reserve(10 + 3000, objectOf);
  for (std::uintptr_t n = 1; n <= 10; ++n) EXPECT_EQ(table.Find(Object(n * 7), objectOf), n);
  for (std::uintptr_t n = 11; n <= 3010; ++n) add(n);
  EXPECT_EQ(table.size(), 3010u);
  for (std::uintptr_t n = 1; n <= 3010; ++n) ASSERT_EQ(table.Find(Object(n * 7), objectOf), n) << n;
  EXPECT_EQ(table.Find(Object(3), objectOf), 0u);
}

}  // namespace
