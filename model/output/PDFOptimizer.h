// The PDF optimizer: settings kept in the engine's optimizer object, and
// smaller copies of documents written to a path or a .NET stream.
#pragma once

#include <cstdint>
#include <string>

#include "engine/include/KestrelOptimizerTypes.h"
#include "model/framework/Container.h"
#include "model/framework/HasImplementation.h"

namespace kestrel {

class CDocument;
class CProgressMonitor;
class CCancelProc;
class CDotNetStreamFile;

using kestrel::framework::ContainerImpl;
using kestrel::framework::Disposable;
using kestrel::framework::HasImplementation;
using kestrel::framework::WrappedSharedPtr;

// Holds the engine optimizer: destroyed once, when the implementation is
// disposed (the library's end among others) or the optimizer deleted,
// whichever comes first.
class CPDFOptimizerImpl : public Disposable, public ContainerImpl {
 public:
  CPDFOptimizerImpl();
  ~CPDFOptimizerImpl() override;
  void OnDispose() override;
  bool Valid() override { return valid; }
  void DestroyEngineOptimizer() noexcept;

  bool valid = true;
  PDFOptimizer engineOptimizer = nullptr;
};

class CPDFOptimizer : public HasImplementation<CPDFOptimizerImpl> {
 public:
  CPDFOptimizer();
  ~CPDFOptimizer();
  CPDFOptimizer(const CPDFOptimizer&) = delete;
  CPDFOptimizer& operator=(const CPDFOptimizer&) = delete;

  std::uint16_t GetOption(std::int32_t option) const;
  void SetOption(std::int32_t option, bool value) const;
  std::int32_t GetMaxResolution(std::int32_t kind) const;
  std::int32_t GetResampleToResolution(std::int32_t kind) const;
  std::int32_t GetRecompressionType(std::int32_t kind) const;
  std::int32_t GetCompressionQuality(std::int32_t kind) const;
  void SetMaxResolution(std::int32_t kind, std::int32_t value) const;
  void SetResampleToResolution(std::int32_t kind, std::int32_t value) const;
  void SetRecompressionType(std::int32_t kind, std::int32_t value) const;
  void SetCompressionQuality(std::int32_t kind, std::int32_t value) const;

  void Optimize(CDocument& document, const std::u16string& path, CProgressMonitor* progress,
                CCancelProc* cancel) const;
  void Optimize(CDocument& document, CDotNetStreamFile* stream, ASFileSys fileSystem, CProgressMonitor* progress,
                CCancelProc* cancel) const;

 private:
  struct Settings {
    ASInt16 maxResolution = 0;
    ASInt16 resampleTo = 0;
    ASInt32 recompression = 0;
    ASInt32 quality = 0;
  };
  Settings Read(std::int32_t kind) const;
  template <class Change>
  void Modify(std::int32_t kind, Change change) const;
  void Run(CDocument& document, void* target, ASFileSys fileSystem, CProgressMonitor* progress,
           CCancelProc* cancel) const;
};

}  // namespace kestrel
