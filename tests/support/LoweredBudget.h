// One of the engine's budgets lowered for a test's scope, so that a small
// file reaches it; the default comes back at the end of the scope.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/testing/KestrelTestHooks.h"

namespace kestrel::test {

class LoweredBudget {
 public:
  LoweredBudget(const char* name, std::uint64_t value) { EXPECT_TRUE(SetBudget(name, value)) << name; }
  ~LoweredBudget() { ResetBudgets(); }
  LoweredBudget(const LoweredBudget&) = delete;
  LoweredBudget& operator=(const LoweredBudget&) = delete;
};

}  // namespace kestrel::test
