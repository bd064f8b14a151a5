// The parameters of drawing a page, and the engine records built from them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "engine/include/KestrelRenderTypes.h"
#include "model/binding/Geometry.h"
#include "model/interop/CallbackClasses.h"

namespace kestrel {

class CColorSpace;
class COptionalContentContext;
class CSeparationColorSpace;

// Blocks an engine record points to, with the function that frees each;
// freed when the list goes.
class MallocBlockList {
 public:
  MallocBlockList() = default;
  MallocBlockList(const MallocBlockList&) = delete;
  MallocBlockList& operator=(const MallocBlockList&) = delete;
  ~MallocBlockList() {
    for (auto& [block, release] : blocks_) release(block);
  }
  void Add(void* block, void (*release)(void*) = std::free) { blocks_.emplace_back(block, release); }

 private:
  std::vector<std::pair<void*, void (*)(void*)>> blocks_;
};

class CDrawParams {
 public:
  CDrawParams();
  CDrawParams(const CDrawParams& other);
  CDrawParams& operator=(const CDrawParams&) = delete;
  virtual ~CDrawParams();

  // A new clone of the output space; the caller owns it.
  CColorSpace* GetColorSpace() const;
  void SetColorSpace(const CColorSpace* space);
  // A new context sharing the held one's implementation, or null.
  COptionalContentContext* GetOptionalContentContext() const;
  void SetOptionalContentContext(const COptionalContentContext* context);
  // The stored callback objects; null once the object was deleted.
  CCancelProc* GetCancelProc() const;
  void SetCancelProc(CCancelProc* proc);
  CRenderProgressProc* GetProgressProc() const;
  void SetProgressProc(CRenderProgressProc* proc);

  void MakeDeviceDrawRecord(EngineDeviceDrawRecord& record) const;
  // Valid while this record lives and until the next record is built.
  void MakeMemoryDrawRecord(EngineMemoryDrawRecord& record) const;
  void MakeSeparatedDrawRecord(EngineMemoryDrawRecord& record, MallocBlockList& blocks,
                               const std::vector<boost::shared_ptr<CSeparationColorSpace>>& inks) const;

  // The holders records hand to the engine (shared by copies).
  const std::shared_ptr<CCancelProc::Callback>& CancelHolder() const { return cancelHolder_; }
  const std::shared_ptr<CRenderProgressProc::Callback>& ProgressHolder() const { return progressHolder_; }

  CMatrix Matrix;
  std::int32_t Flags = 0;
  CRect UpdateRect;
  CRect DestRect;
  std::int32_t SmoothFlags = 0;
  bool BypassCopyPerm = false;
  bool EnableBlackPointCompensation = false;
  bool EnableThinLineHeuristics = false;
  std::int32_t RenderIntent = 1;

 private:
  std::unique_ptr<COptionalContentContext> context_;
  std::unique_ptr<CColorSpace> colorSpace_;
  CCancelProc* cancelProc_ = nullptr;
  std::shared_ptr<CCancelProc::Callback> cancelHolder_;
  CRenderProgressProc* progressProc_ = nullptr;
  std::shared_ptr<CRenderProgressProc::Callback> progressHolder_;
  mutable FloatRect destScratch_;
  mutable FloatRect updateScratch_;
  mutable FloatMatrix matrixScratch_;
};

// Every ink a process color (none null).
bool AllProcessInks(const std::vector<boost::shared_ptr<CSeparationColorSpace>>& inks);
// A memory record's inks: DeviceCMYK when every ink is a process color,
// else DeviceN with the count and ink records, kept alive by blocks.
void SetSeparatedInks(EngineMemoryDrawRecord& record, MallocBlockList& blocks,
                      const std::vector<boost::shared_ptr<CSeparationColorSpace>>& inks);

}  // namespace kestrel
