// The root container of objects that belong to no document and no thread.
#pragma once

#include "model/framework/HasImplementation.h"

namespace kestrel::framework {

class CGlobalImpl : public ContainerImpl {
 public:
  CGlobalImpl() : manager_(GetGlobalDisposalManager()) {}

 private:
  boost::shared_ptr<DisposalManager> manager_;
};

// Every CGlobal designates the one process-wide implementation; objects made
// under it are bound to the global disposal manager.
class CGlobal : public Container, public HasGlobalImplementation<CGlobalImpl> {
 public:
  CGlobal();
  boost::shared_ptr<DisposalManager> GetDisposalManager() const override { return GetGlobalDisposalManager(); }
};

}  // namespace kestrel::framework
