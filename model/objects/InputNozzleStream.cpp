#include "model/objects/InputNozzleStream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/interop/StreamFile.h"

namespace kestrel {

namespace {

// The client cell of the stream. A nozzle may give more bytes than the
// engine asked for; the rest waits here for the next request, so the
// stream gets exactly the nozzle's bytes.
struct NozzleCell {
  BaseInputNozzle* nozzle;
  ByteVector ahead;
  std::size_t used = 0;
};

ASInt32 InputNozzleReadProc(char* buffer, ASInt32 count, void* data) {
  auto* cell = static_cast<NozzleCell*>(data);
  if (count <= 0) return 0;
  if (cell->used == cell->ahead.size()) {
    cell->ahead = cell->nozzle->read(count);
    cell->used = 0;
  }
  const std::size_t n = std::min(static_cast<std::size_t>(count), cell->ahead.size() - cell->used);
  if (n > 0) std::memcpy(buffer, cell->ahead.data() + cell->used, n);
  cell->used += n;
  return static_cast<ASInt32>(n);
}

void InputNozzleReleaseProc(void* data) { delete static_cast<NozzleCell*>(data); }

void CloseStream(ASStm stream) { binding::release::OrbiSupport::ReadStreamClose(stream); }

}  // namespace

InputNozzleStream::InputNozzleStream(BaseInputNozzle* nozzle) : stream_(Open(nozzle)), guard_(&CloseStream, stream_) {}

ASStm InputNozzleStream::Open(BaseInputNozzle* nozzle) {
  if (nozzle == nullptr) throw std::invalid_argument("Attempt to dereference null BaseInputNozzle *");
  auto cell = std::make_unique<NozzleCell>();
  cell->nozzle = nozzle;
  EngineReadProcs procs;
  procs.read = &InputNozzleReadProc;
  procs.release = &InputNozzleReleaseProc;
  const ASStm stream = binding::OrbiSupport::NewProcReadStream(&procs, cell.get());
  cell.release();  // the engine's release procedure frees it from now on
  return stream;
}

}  // namespace kestrel
