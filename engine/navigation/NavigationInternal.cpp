/*
 * Writes 16.16 values as PDF objects, carries page references and destinations between documents,
 * and checks the type behind a handle. MappingCopier::Reference asks MappedPage for the target's
 * counterpart of each page it meets, while ResolvedIn interns a holder in its source and leaves
 * the search to ResolveStored. These helpers rely on the caller's cos::Run to deal with Fail; the
 * two Cos slots at the end open their own.
 */
#include "engine/navigation/NavigationInternal.h"

#include <charconv>
#include <cmath>

namespace kestrel::engine::navigation {

using cos::Fail;

QPDFObjectHandle FixedObject(ASFixed value) {
  if (value == kFixedNull) return QPDFObjectHandle::newNull();
  return cos::FixedNumber(value);
}

QPDFObjectHandle MappedPage(const cos::CosDocument& source, const pages::Opened& target, QPDFObjectHandle page) {
  const auto& copies = target.document.pageCopies;
  const auto copy = copies.find({source.Id(), page.getObjGen()});
  if (copy == copies.end()) return QPDFObjectHandle::newNull();
  QPDFObjectHandle mapped = target.pdf.getObject(copy->second);
  // The recorded copy may since have left the target's page tree, so its position is looked up
  // again before it is used.
  if (!mapped.isDictionary() || pages::PositionOf(target, mapped) < 0) return QPDFObjectHandle::newNull();
  return mapped;
}

QPDFObjectHandle MappingCopier::Reference(QPDFObjectHandle value) {
  if (SameDocument() || !value.isDictionary()) return Copier::Reference(value);
  QPDFObjectHandle type = value.getKey("/Type");
  if (type.isNameAndEquals("/Page")) {
    QPDFObjectHandle mapped = MappedPage(source_, target_, value);
    if (mapped.isNull()) Fail(kErrForeignPage);
    return mapped;
  }
  if (type.isNameAndEquals("/Pages") || type.isNameAndEquals("/Catalog")) return QPDFObjectHandle::newNull();
  return Copier::Reference(value);
}

QPDFObjectHandle ResolvedIn(cos::CosDocument& source, QPDFObjectHandle holder) {
  // Without an owning PDDoc there are no pages or catalog to search, so the destination counts as
  // not found.
  if (source.Owner() == nullptr) return QPDFObjectHandle::newNull();
  const CosObj found = ResolveStored(pages::Open(source.Owner()), source.Intern(holder));
  cos::Resolved array = cos::Resolve(found);
  return array.IsNull() ? QPDFObjectHandle::newNull() : array.entry->object;
}

cos::Resolved LiveDictionary(CosObj obj) {
  cos::Resolved object = cos::Resolve(obj);
  if (object.IsNull() || !object.entry->object.isDictionary()) Fail(kErrCosWrongType);
  return object;
}

cos::Resolved LiveArray(CosObj obj) {
  cos::Resolved object = cos::Resolve(obj);
  if (object.IsNull() || !object.entry->object.isArray()) Fail(kErrCosWrongType);
  return object;
}

}  // namespace kestrel::engine::navigation

namespace kestrel::engine::slots::Cos {

CosObj NewFixed(CosDoc doc, ASUns8 indirect, ASFixed value) {
  return cos::Run([&] {
    cos::CosDocument& document = cos::GetCosDocument(doc);
    // FixedReal, unlike FixedObject, turns neither kFixedNull into null nor a whole value into an
    // integer, so the object created is a real for any input.
    QPDFObjectHandle object = navigation::FixedReal(value);
    if (indirect != 0) object = document.MakeIndirect(object);
    return document.Intern(object);
  });
}

ASFixed FixedValue(CosObj obj) {
  return cos::Run([&] {
    cos::Resolved object = cos::Resolve(obj);
    return object.IsNull() ? kFixedNull : navigation::FixedOf(object.entry->object);
  });
}

}  // namespace kestrel::engine::slots::Cos
