// Print parameters of one job. A small stand-in: the full class with its
// record, accessors and exports replaces this file.
#pragma once

#include <cstdint>
#include <vector>

#include "KestrelTypes.h"

namespace kestrel {

struct EnginePrintParams {
  ASInt32 size = sizeof(EnginePrintParams);
  ASInt16 Duplex = 0;  // 0 the driver's choice, 1 short edge, 2 long edge, 3 one side
};

class CPrintParams {
 public:
  CPrintParams() = default;
  CPrintParams(const CPrintParams&) = delete;
  CPrintParams& operator=(const CPrintParams&) = delete;

  EnginePrintParams* GetRecord() { return &record_; }
  const EnginePrintParams* GetRecord() const { return &record_; }
  std::vector<PDPageRange> GetPageRanges() const { return ranges_; }
  void SetPageRanges(const std::vector<PDPageRange>& ranges) { ranges_ = ranges; }

 private:
  EnginePrintParams record_;
  std::vector<PDPageRange> ranges_;
};

}  // namespace kestrel
