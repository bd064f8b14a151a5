/*
 * Wraps the engine's optimizer object and runs it on documents. CPDFOptimizer keeps no settings of
 * its own: each getter asks the engine, and each image setter reads the four values of a kind,
 * changes one and writes all four back. Both Optimize overloads end in Run, differing in the
 * target and the file system they pass. The implementation object owns the engine handle, and its
 * disposal, its destructor and the optimizer's destructor all release it through
 * DestroyEngineOptimizer, which acts only the first time.
 */
#include "model/output/PDFOptimizer.h"

#include <memory>
#include <utility>

#include "model/binding/EngineCalls.h"
#include "model/binding/EnginePathName.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/interop/CallbackClasses.h"

namespace kestrel {

// ---- CPDFOptimizerImpl ----

CPDFOptimizerImpl::CPDFOptimizerImpl() : Disposable(CLibrary::GetCurrentLibrary()) {}

// Also reached when creating the engine optimizer failed; the handle is then still null and
// nothing is destroyed.
CPDFOptimizerImpl::~CPDFOptimizerImpl() { DestroyEngineOptimizer(); }

// Connected children are disposed first, while the engine optimizer still exists. valid is cleared
// before the handle goes, so Valid() no longer reports true once destruction begins.
void CPDFOptimizerImpl::OnDispose() {
  DisposeConnectedChildren();
  valid = false;
  DestroyEngineOptimizer();
}

// The handle is swapped for null before the engine is called, so a second call, from whichever
// path, finds null and returns.
void CPDFOptimizerImpl::DestroyEngineOptimizer() noexcept {
  const PDFOptimizer optimizer = std::exchange(engineOptimizer, nullptr);
  if (optimizer == nullptr) return;
  // Through the release tables: the library may be ending.
  try {
    // An exception must not leave this function: it is noexcept and runs from destructors, so one
    // escaping would end the process.
    binding::release::QMExtras::DestroyOptimizer(optimizer);
  } catch (...) {  // nothing more can be done for it
  }
}

// ---- CPDFOptimizer ----

CPDFOptimizer::CPDFOptimizer()
    : HasImplementation([] {
        // The unique_ptr owns the implementation while NewOptimizer may still throw; ownership
        // passes to HasImplementation only after the handle is stored.
        std::unique_ptr<CPDFOptimizerImpl> impl(new CPDFOptimizerImpl());
        impl->engineOptimizer = binding::QMExtras::NewOptimizer();
        return impl.release();
      }) {}

// After an earlier disposal the handle is already null, and this call does nothing.
CPDFOptimizer::~CPDFOptimizer() {
  // A call in progress (its guard) may hold the implementation a little
  // longer: the engine optimizer goes now.
  if (const auto& impl = Impl().Get()) impl->DestroyEngineOptimizer();
}

// Returns the engine's number as it is, not reduced to a bool, although SetOption writes just 1 or
// 0.
std::uint16_t CPDFOptimizer::GetOption(std::int32_t option) const {
  return binding::QMExtras::GetOptimizerOption(Impl()->engineOptimizer, option);
}

void CPDFOptimizer::SetOption(std::int32_t option, bool value) const {
  binding::QMExtras::SetOptimizerOption(Impl()->engineOptimizer, option, static_cast<ASUns16>(value ? 1 : 0));
}

// The engine call fills all four values of a kind together, which is why the single getters also
// go through here. Settings starts zeroed, so no field is ever read uninitialised.
CPDFOptimizer::Settings CPDFOptimizer::Read(std::int32_t kind) const {
  Settings s;
  binding::QMExtras::GetOptimizerImageSettings(Impl()->engineOptimizer, kind, &s.maxResolution, &s.resampleTo,
                                             &s.recompression, &s.quality);
  return s;
}

// The other three values of the kind stay as the engine has them.
template <class Change>
void CPDFOptimizer::Modify(std::int32_t kind, Change change) const {
  // With {150, 100, r, q} in the engine, SetMaxResolution(kind, 300) reads those four, changes the
  // first and writes {300, 100, r, q}. Writing without the read would reset the other three to the
  // zeros of a fresh Settings. The template is defined in this source file, so its callers have to
  // be here too.
  Settings s = Read(kind);
  change(s);
  binding::QMExtras::SetOptimizerImageSettings(Impl()->engineOptimizer, kind, s.maxResolution, s.resampleTo,
                                             s.recompression, s.quality);
}

std::int32_t CPDFOptimizer::GetMaxResolution(std::int32_t kind) const { return Read(kind).maxResolution; }
std::int32_t CPDFOptimizer::GetResampleToResolution(std::int32_t kind) const { return Read(kind).resampleTo; }
std::int32_t CPDFOptimizer::GetRecompressionType(std::int32_t kind) const { return Read(kind).recompression; }
std::int32_t CPDFOptimizer::GetCompressionQuality(std::int32_t kind) const { return Read(kind).quality; }

// The two resolutions are 16-bit in the engine's call, so a value must lie between -32768 and
// 32767 to come through the cast unchanged. Recompression type and quality are 32-bit and need no
// cast.
void CPDFOptimizer::SetMaxResolution(std::int32_t kind, std::int32_t value) const {
  Modify(kind, [&](Settings& s) { s.maxResolution = static_cast<ASInt16>(value); });
}
void CPDFOptimizer::SetResampleToResolution(std::int32_t kind, std::int32_t value) const {
  Modify(kind, [&](Settings& s) { s.resampleTo = static_cast<ASInt16>(value); });
}
void CPDFOptimizer::SetRecompressionType(std::int32_t kind, std::int32_t value) const {
  Modify(kind, [&](Settings& s) { s.recompression = value; });
}
void CPDFOptimizer::SetCompressionQuality(std::int32_t kind, std::int32_t value) const {
  Modify(kind, [&](Settings& s) { s.quality = value; });
}

// target is untyped: it is either an engine path name or a stream object, and fileSystem has to be
// the one that understands it. Both public overloads supply a matching pair.
void CPDFOptimizer::Run(CDocument& document, void* target, ASFileSys fileSystem, CProgressMonitor* progress,
                        CCancelProc* cancel) const {
  // The callbacks may delete this optimizer or close the document: the
  // implementation and the handles are held for the call.
  const WrappedSharedPtr<CPDFOptimizerImpl> impl = Impl();
  const PDFOptimizer optimizer = impl->engineOptimizer;
  const PDDoc doc = document.GetPDDoc();
  // monitor and holder are locals of this function because the engine gets only their raw
  // pointers; they have to live until OptimizeDocument returns.
  std::shared_ptr<ProgressMonitorRecord> monitor;
  if (progress != nullptr) monitor = CProgressMonitor::MakeEngineMonitor(progress);
  std::shared_ptr<CCancelProc*> holder;
  if (cancel != nullptr) holder = CCancelProc::MakeCallback(cancel);
  // Without a progress object both monitor arguments are null. The cancel function and its data
  // are likewise either both set or both null, so EngineCancelProc is not handed over without a
  // holder.
  binding::QMExtras::OptimizeDocument(doc, target, fileSystem, optimizer, monitor.get(), monitor.get(),
                                     holder ? &CCancelProc::EngineCancelProc : nullptr, holder.get());
}

void CPDFOptimizer::Optimize(CDocument& document, const std::u16string& path, CProgressMonitor* progress,
                             CCancelProc* cancel) const {
  // name has to be a named local: Run uses the result of Get() for the whole optimisation, and the
  // object must outlive that.
  EnginePathName name(path);
  Run(document, name.Get(), binding::OrbiSupport::DefaultFileSys(), progress, cancel);
}

void CPDFOptimizer::Optimize(CDocument& document, CDotNetStreamFile* stream, ASFileSys fileSystem,
                             CProgressMonitor* progress, CCancelProc* cancel) const {
  Run(document, stream, fileSystem, progress, cancel);
}

}  // namespace kestrel
