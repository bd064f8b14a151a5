#include "Source/Support/Framework/Global.h"

#include <boost/thread/once.hpp>

namespace QM::Framework {
namespace {

boost::once_flag g_globalOnce = BOOST_ONCE_INIT;
boost::shared_ptr<WrappedSharedPtr<CGlobalImpl>> g_global;

}  // namespace

CGlobal::CGlobal() {
  boost::call_once(g_globalOnce, [] {
    g_global.reset(new WrappedSharedPtr<CGlobalImpl>(WrappedSharedPtrNoCalls<CGlobalImpl>(new CGlobalImpl)));
  });
  impl_ = *g_global;
  SetContainerLink(WrappedWeakPtr<ContainerImpl>(impl_), {});
}

}  // namespace QM::Framework
