#include "Source/Support/Framework/Global.h"

#include <boost/thread/once.hpp>

namespace QM::Framework {
namespace {

boost::once_flag g_globalOnce = BOOST_ONCE_INIT;
// Never destroyed: objects under the global root stay to the end of the
// process, and are not disposed from an exit handler.
WrappedSharedPtr<CGlobalImpl>* g_global = nullptr;

}  // namespace

CGlobal::CGlobal() {
  boost::call_once(g_globalOnce, [] {
    g_global = new WrappedSharedPtr<CGlobalImpl>(WrappedSharedPtrNoCalls<CGlobalImpl>(new CGlobalImpl));
  });
  impl_ = *g_global;
  SetContainerLink(WrappedWeakPtr<ContainerImpl>(impl_), {});
}

}  // namespace QM::Framework
