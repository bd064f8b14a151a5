// Print parameters: CPrintParams begins with the engine's print-parameter
// record, handed to the engine as it is, and keeps what the record points
// to (page ranges, the optional-content context, the flattening record).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/include/KestrelPrintTypes.h"
#include "model/binding/Geometry.h"

namespace kestrel {

class COptionalContentContext;

class CPrintParams {
 public:
  // The record's defaults (KestrelPrintTypes.h), with its own flattening
  // record.
  CPrintParams();
  ~CPrintParams();
  CPrintParams(const CPrintParams&) = delete;
  CPrintParams& operator=(const CPrintParams&) = delete;

  // First, so that the object's address is the record's.
  EnginePrintParams record;

  EnginePrintParams* GetRecord() { return &record; }
  std::int16_t GetDuplex() const { return record.Duplex; }
  std::vector<PDPageRange> GetPageRanges() const { return ranges_; }
  // The record points into a copy the object keeps.
  void SetPageRanges(const std::vector<PDPageRange>& ranges);
  // A new copy sharing the stored context's implementation, or null.
  std::unique_ptr<COptionalContentContext> GetOptionalContentContext() const;
  // Keeps a copy of the context (its engine context stays alive as long
  // as the context's implementation); null clears it.
  void SetOptionalContentContext(const COptionalContentContext* context);
  float GetFlattenInfoExternalDPI() const { return flatten_->ExternalDPI; }
  void SetFlattenInfoExternalDPI(float value) { flatten_->ExternalDPI = value; }
  CRect GetBoundingBox() const;
  // Stored with ordered corners.
  void SetBoundingBox(const CRect& box);

 private:
  std::unique_ptr<COptionalContentContext> context_;
  std::unique_ptr<EnginePrintFlattenParams> flatten_;
  std::vector<PDPageRange> ranges_;
};

}  // namespace kestrel
