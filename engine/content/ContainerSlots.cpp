// The slots of marked-content containers, of the content of containers and
// groups, and of PostScript XObjects (see catalogue/Content.h).
#include <cstdint>
#include <string>

#include "engine/content/ContentTree.h"
#include "engine/cos/CosInternal.h"

namespace kestrel::engine::content {
namespace {

using cos::Fail;

void HoldDocument(ASUns32 cosId) {
  if (cosId != 0 && cos::FindCosDocument(cosId) == nullptr) Fail(kErrCosInvalidObject);
}

cos::LockRef LockOfDocument(ASUns32 cosId) {
  if (cosId == 0) return nullptr;
  return cos::LockOf(reinterpret_cast<CosDoc>(static_cast<std::uintptr_t>(cosId)));
}

// The container a handle names (marked content, not a marked point).
std::shared_ptr<MarkElement> ContainerOf(PDEElement handle) {
  std::shared_ptr<MarkElement> mark = std::dynamic_pointer_cast<MarkElement>(FindObject(handle));
  if (mark == nullptr || mark->kind != kElementContainer || mark->content == nullptr) Raise(kErrNotContent);
  return mark;
}

// The tag of an atom, with its slash; the null atom and "" give none.
std::string TagOf(ASAtom atom) {
  const char* text = atom == ASAtomNull ? "" : slots::Core::AtomGetString(atom);
  return *text == '\0' ? std::string() : std::string("/") + text;
}

// Whether an /OC value is a membership dictionary or a group.
bool IsOptionalContent(QPDFObjectHandle value) {
  if (!Has(value) || !value.isDictionary()) return false;
  QPDFObjectHandle type = value.getKey("/Type");
  return type.isNameAndEquals("/OCMD") || type.isNameAndEquals("/OCG");
}

std::shared_ptr<XObjectElement> PostScriptOf(PDEElement handle) {
  std::shared_ptr<XObjectElement> ps = std::dynamic_pointer_cast<XObjectElement>(FindObject(handle));
  if (ps == nullptr || ps->kind != kElementPostScript || ps->xobject == nullptr) Raise(kErrNotContent);
  return ps;
}

}  // namespace
}  // namespace kestrel::engine::content

namespace kestrel::engine::slots::PDFEditWrite {

using namespace content;

PDEElement ContainerCreate(ASAtom tag, const CosObj* properties, ASBool inlineProperties) {
  auto container = std::make_shared<MarkElement>(kElementContainer);
  container->tag = TagOf(tag);
  container->content = std::make_shared<Content>();
  if (properties != nullptr && !(properties->a == 0 && properties->b == 0)) {
    cos::Run([&] {
      cos::Resolved resolved = cos::Resolve(*properties);
      if (resolved.IsNull() || !resolved.entry->object.isDictionary()) Fail(kErrBadParameter);
      QPDFObjectHandle dict = resolved.entry->object;
      if (inlineProperties != 0) {
        // Written in the stream, so it cannot be a reference.
        container->properties = dict.isIndirect() ? dict.shallowCopy() : dict;
      } else {
        container->propertiesResource =
            std::make_shared<Resource>(Resource{"/Properties", "/MC", dict, resolved.doc->Id(), {}});
      }
      container->cosId = resolved.doc->Id();
    });
  }
  container->handle = AddObject(container);  // the caller's reference
  return container->handle;
}

void ContainerSetTag(PDEElement handle, ASAtom tag) {
  std::shared_ptr<MarkElement> mark = ContainerOf(handle);
  const std::string wanted = TagOf(tag);
  cos::Run([&] {
    HoldDocument(mark->cosId);
    if (wanted == mark->tag) return;
    const bool withProperties = mark->propertiesResource != nullptr || Has(mark->properties);
    if (wanted == "/OC" && mark->membership != nullptr && !withProperties) {
      // The membership becomes the sequence's own properties.
      mark->propertiesResource = std::move(mark->membership);
      mark->membership = nullptr;
    } else if (mark->tag == "/OC" && mark->membership == nullptr) {
      // The OC properties stay the container's membership, not the
      // properties of its new tag.
      if (mark->propertiesResource != nullptr && IsOptionalContent(mark->propertiesResource->object)) {
        mark->membership = std::move(mark->propertiesResource);
        mark->propertiesResource = nullptr;
      } else if (mark->propertiesResource == nullptr && IsOptionalContent(mark->properties)) {
        mark->membership =
            std::make_shared<Resource>(Resource{"/Properties", "/MC", mark->properties, mark->cosId, {}});
        mark->properties = QPDFObjectHandle();
      }
    }
    mark->tag = wanted;
  });
}

void ElementSetContent(PDEElement handle, PDEContent contentHandle) {
  std::shared_ptr<Element> element = FindAs<Element>(handle);
  auto* mark = dynamic_cast<MarkElement*>(element.get());
  if (mark == nullptr || mark->content == nullptr) Raise(kErrNotContent);
  std::shared_ptr<Content> content = FindAs<Content>(contentHandle);
  PDFEditRead::ContentGetNumElements(contentHandle);  // a page's content is read first
  PDFEditRead::AcquireObject(contentHandle);          // the element's reference
  PDEObject previous = nullptr;
  try {
    cos::Run([&] {
      // Both documents, in lock order.
      cos::HoldBoth(LockOfDocument(mark->cosId), LockOfDocument(content->cosId));
      HoldDocument(mark->cosId);
      HoldDocument(content->cosId);
      if (Within(*element, *content)) Fail(kErrContentHoldsItself);
      previous = mark->contentHandle;
      mark->content = content;
      mark->contentHandle = contentHandle;
    });
  } catch (...) {
    PDFEditRead::ReleaseObject(contentHandle);
    throw;
  }
  if (previous != nullptr) PDFEditRead::ReleaseObject(previous);
}

PDEElement PostScriptCreateFromCosObj(CosObj stream) {
  auto ps = std::make_shared<XObjectElement>(kElementPostScript);
  cos::Run([&] {
    cos::Resolved resolved = cos::Resolve(stream);
    if (resolved.IsNull() || !resolved.entry->object.isStream()) Fail(kErrBadParameter);
    QPDFObjectHandle object = resolved.entry->object;
    QPDFObjectHandle subtype = object.getDict().getKey("/Subtype");
    if (!subtype.isNameAndEquals("/PS")) Fail(kErrBadParameter);
    // Drawn by a Do, so it must be an object of its own.
    if (!object.isIndirect()) Fail(kErrBadParameter);
    ps->xobject = std::make_shared<Resource>(Resource{"/XObject", "/PS", object, resolved.doc->Id(), {}});
    ps->cosId = resolved.doc->Id();
  });
  ps->handle = AddObject(ps);  // the caller's reference
  return ps->handle;
}

}  // namespace kestrel::engine::slots::PDFEditWrite

namespace kestrel::engine::slots::PDFEditRead {

using namespace content;

ASAtom ContainerGetTag(PDEElement handle) {
  std::shared_ptr<MarkElement> mark = ContainerOf(handle);
  const std::string tag = cos::Run([&] {
    HoldDocument(mark->cosId);
    return mark->tag;
  });
  if (tag.size() < 2) return ASAtomNull;
  return Core::AtomFromString(tag.c_str() + 1);
}

}  // namespace kestrel::engine::slots::PDFEditRead

namespace kestrel::engine::slots::QMExtras {

using namespace content;

void PostScriptGetCosObj(PDEElement handle, CosObj* stream) {
  if (stream == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<XObjectElement> ps = PostScriptOf(handle);
  *stream = cos::Run([&] {
    cos::CosDocument* doc = cos::FindCosDocument(ps->xobject->cosId);
    if (doc == nullptr) Fail(kErrCosInvalidObject);
    return doc->Intern(ps->xobject->object);
  });
}

}  // namespace kestrel::engine::slots::QMExtras
