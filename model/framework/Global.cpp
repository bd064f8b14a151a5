#include "model/framework/Global.h"

namespace kestrel::framework {
namespace {

// Made once, by whichever thread comes first: a static the compiler
// guards, whose synchronisation ThreadSanitizer follows too. Never
// destroyed: objects under the global root stay to the end of the process,
// and are not disposed from an exit handler.
WrappedSharedPtr<CGlobalImpl>& Global() {
  static auto* global = new WrappedSharedPtr<CGlobalImpl>(WrappedSharedPtrNoCalls<CGlobalImpl>(new CGlobalImpl));
  return *global;
}

}  // namespace

CGlobal::CGlobal() {
  impl_ = Global();
  SetContainerLink(WrappedWeakPtr<ContainerImpl>(impl_), {});
}

}  // namespace kestrel::framework
