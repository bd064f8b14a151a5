// The budgets' current values: their defaults, unless a test lowered one.
#include <atomic>
#include <cstring>

#include "engine/Limits.h"
#include "engine/testing/KestrelTestHooks.h"

namespace kestrel::engine::limits {
namespace {

// Keeps one process-wide number per budget, indexed by the Budget enum, which works because
// kBudgetDefaults is in the same order. BudgetOf reads them, while SetBudget and ResetBudgets
// change them for all threads.
constexpr std::size_t kBudgets = static_cast<std::size_t>(Budget::kCount);

struct Values {
  std::atomic<std::uint64_t> value[kBudgets];
  Values() { Reset(); }
  void Reset() {
    // Relaxed order is enough because each value stands alone and no other data is published
    // through it.
    for (std::size_t i = 0; i < kBudgets; ++i) value[i].store(kBudgetDefaults[i].value, std::memory_order_relaxed);
  }
};

Values& Current() {
  static Values values;
  return values;
}

}  // namespace

std::uint64_t BudgetOf(Budget budget) {
  return Current().value[static_cast<std::size_t>(budget)].load(std::memory_order_relaxed);
}

}  // namespace kestrel::engine::limits

namespace kestrel::test {

bool SetBudget(const char* name, std::uint64_t value) {
  using namespace engine::limits;
  for (std::size_t i = 0; i < kBudgets; ++i) {
    // A null name matches nothing, so the result is false, as for an unknown name.
    if (name != nullptr && std::strcmp(name, kBudgetDefaults[i].name) == 0) {
      Current().value[i].store(value, std::memory_order_relaxed);
      return true;
    }
  }
  return false;
}

void ResetBudgets() { engine::limits::Current().Reset(); }

}  // namespace kestrel::test
