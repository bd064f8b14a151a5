// An engine read stream over a .NET input nozzle, for the operations that
// make stream data from one. The stream is closed when the operation ends
// on any path, which frees what it holds of the nozzle.
#pragma once

#include "engine/include/KestrelStreamTypes.h"
#include "model/binding/EngineGuards.h"

namespace kestrel {

class BaseInputNozzle;

class InputNozzleStream {
 public:
  // A null nozzle raises std::invalid_argument.
  explicit InputNozzleStream(BaseInputNozzle* nozzle);
  ASStm Get() const { return stream_; }
  void Close() { guard_.SafeExecute(); }

 private:
  static ASStm Open(BaseInputNozzle* nozzle);

  ASStm stream_;
  EngineGuard<ASStm> guard_;
};

}  // namespace kestrel
