// Flattening the optional content of a page or a document under a context:
// what the context hides goes, the optional-content marks of what stays
// are dropped, and flattening the document takes its optional-content
// properties with it. The rules are set out in catalogue/DocumentEdits.h.
#include <map>
#include <set>

#include "engine/EngineInternal.h"
#include "engine/Limits.h"
#include "engine/content/ContentTree.h"
#include "engine/content/Forms.h"
#include "engine/documents/Documents.h"
#include "engine/pages/PagesInternal.h"

namespace kestrel::engine::optional {
namespace {

using content::Content;
using content::Element;
using content::ElementPtr;
using content::MarkElement;
using content::Resource;
using content::XObjectElement;
using cos::Fail;

std::uint64_t KeyOf(const CosObj& obj) { return (static_cast<std::uint64_t>(obj.a) << 32) | obj.b; }

// An /OC value as the walks meet it: the object itself, which a direct
// dictionary is too, rather than a handle made for it.
using ValueKey = const void*;
ValueKey KeyOf(QPDFObjectHandle value) { return value.getObjectPtr(); }

void CheckContext(PDDoc doc, PDOCContext context) {
  if (context == nullptr) Raise(kErrBadParameter);
  if (slots::PDModel::OCContextGetDoc(context) != doc) Raise(kErrOCOtherDocument);
}

// The /OC value of an element (a marked-content container's membership or
// an XObject's entry), or an uninitialized handle.
QPDFObjectHandle OptionalValue(const Element& element) {
  if (const auto* mark = dynamic_cast<const MarkElement*>(&element)) {
    const content::Membership membership = content::MembershipOf(*mark);
    return content::Has(membership.value) && membership.value.isDictionary() ? membership.value : QPDFObjectHandle();
  }
  if (const auto* xobject = dynamic_cast<const XObjectElement*>(&element)) {
    if (xobject->xobject == nullptr || !content::Has(xobject->xobject->object) || !xobject->xobject->object.isStream()) {
      return {};
    }
    QPDFObjectHandle oc = xobject->xobject->object.getDict().getKey("/OC");
    return oc.isDictionary() ? oc : QPDFObjectHandle();
  }
  return {};
}

bool IsForm(const Element& element, const XObjectElement** form) {
  const auto* xobject = dynamic_cast<const XObjectElement*>(&element);
  if (xobject == nullptr || xobject->kind != kElementForm || xobject->xobject == nullptr ||
      !xobject->xobject->object.isStream()) {
    return false;
  }
  *form = xobject;
  return true;
}

// Takes out of the resources a page or form holds (inherited ones for a
// page), once its content names them no more, the groups and membership
// dictionaries of /Properties and the XObjects that still carry /OC (the
// hidden ones, and the originals of those drawn as copies). Resources
// others may share are copied into the holder first unless the whole
// document is being flattened.
void StripResources(cos::CosDocument& doc, QPDFObjectHandle holder, bool inPlace) {
  QPDFObjectHandle resources = holder.isStream() ? holder.getDict().getKey("/Resources")
                                                 : pages::Inherited(holder, "/Resources");
  if (!resources.isDictionary()) return;
  auto optional = [](const std::string& category, QPDFObjectHandle value) {
    if (category == "/XObject") {
      return value.isStream() && value.getDict().getKey("/OC").isDictionary();
    }
    QPDFObjectHandle type = value.isDictionary() ? value.getKey("/Type") : QPDFObjectHandle::newNull();
    return type.isName() && (type.getName() == "/OCG" || type.getName() == "/OCMD");
  };
  std::vector<std::pair<std::string, std::vector<std::string>>> found;
  for (const char* category : {"/Properties", "/XObject"}) {
    QPDFObjectHandle entries = resources.getKey(category);
    if (!entries.isDictionary()) continue;
    std::vector<std::string> names;
    for (auto& [name, value] : entries.ditems()) {
      if (optional(category, value)) names.push_back(name);
    }
    if (!names.empty()) found.emplace_back(category, std::move(names));
  }
  if (found.empty()) return;
  QPDFObjectHandle dict = holder.isStream() ? holder.getDict() : holder;
  if (!inPlace) {
    resources = resources.shallowCopy();
    dict.replaceKey("/Resources", resources);
  }
  for (auto& [category, names] : found) {
    QPDFObjectHandle entries = resources.getKey(category);
    if (!inPlace) {
      entries = entries.shallowCopy();
      resources.replaceKey(category, entries);
    }
    for (const std::string& name : names) entries.removeKey(name);
    if (entries.isIndirect()) doc.MarkChanged(entries.getObjGen());
  }
  if (resources.isIndirect()) doc.MarkChanged(resources.getObjGen());
  doc.MarkChanged(holder.getObjGen());
  // An inherited dictionary sits in a node of the page tree.
  if (inPlace && !resources.isIndirect() && !holder.isStream()) {
    QPDFObjectHandle node;
    pages::Inherited(holder, "/Resources", &node);
    if (node.isInitialized() && node.isIndirect()) doc.MarkChanged(node.getObjGen());
  }
}

// One walk over a page's content and the forms it draws, through nesting.
class Walker {
 public:
  explicit Walker(cos::CosDocument& doc) : doc_(doc) {}

  // The /OC values met, each once.
  void Collect(const std::vector<ElementPtr>& elements, std::map<ValueKey, CosObj>& values, int depth) {
    if (depth > limits::kMaxContentNesting) Fail(kErrContentTooDeep);
    for (const ElementPtr& element : elements) {
      QPDFObjectHandle oc = OptionalValue(*element);
      if (oc.isInitialized() && values.count(KeyOf(oc)) == 0) values.emplace(KeyOf(oc), doc_.Intern(oc));
      if (auto* mark = dynamic_cast<MarkElement*>(element.get()); mark != nullptr && mark->content != nullptr) {
        Collect(mark->content->elements, values, depth + 1);
      }
      const XObjectElement* form = nullptr;
      // Each form once, however often it is drawn: a form that draws
      // itself, or forms drawn many times over, cost one walk each.
      if (IsForm(*element, &form) && visited_.insert(form->xobject->object.getObjGen()).second) {
        Collect(content::FormContent(const_cast<XObjectElement&>(*form)).elements, values, depth + 1);
      }
    }
  }

 private:
  cos::CosDocument& doc_;
  std::set<QPDFObjGen> visited_;
};

// Applies the answers: hidden elements go, /OC containers give way to
// what they hold, and the /OC entries of what stays are dropped. Forms
// that change are written again: as copies of their own when others may
// still draw them (a page alone is flattened), else in place.
class Flattener {
 public:
  Flattener(cos::CosDocument& doc, const std::map<ValueKey, bool>& visible, bool inPlace)
      : doc_(doc), visible_(visible), inPlace_(inPlace) {}

  std::vector<PDEObject> released;

  bool Apply(std::vector<ElementPtr>& elements, int depth) {
    if (depth > limits::kMaxContentNesting) Fail(kErrContentTooDeep);
    bool changed = false;
    std::vector<ElementPtr> kept;
    kept.reserve(elements.size());
    for (ElementPtr& element : elements) {
      QPDFObjectHandle oc = OptionalValue(*element);
      const bool marked = oc.isInitialized();
      if (marked && !Visible(oc)) {
        if (element->handle != nullptr) released.push_back(element->handle);
        changed = true;
        continue;
      }
      if (auto* mark = dynamic_cast<MarkElement*>(element.get())) {
        if (mark->content != nullptr && Apply(mark->content->elements, depth + 1)) changed = true;
        if (marked && mark->tag == "/OC" && mark->content != nullptr) {
          // The container only said when its content shows: it goes, its
          // content stays where it was.
          for (ElementPtr& inner : mark->content->elements) kept.push_back(std::move(inner));
          mark->content->elements.clear();
          if (element->handle != nullptr) released.push_back(element->handle);
          changed = true;
          continue;
        }
        if (marked) {
          mark->membership.reset();
          changed = true;
        }
      } else if (auto* xobject = dynamic_cast<XObjectElement*>(element.get())) {
        if (ApplyXObject(*xobject, marked, depth)) changed = true;
      }
      kept.push_back(std::move(element));
    }
    elements = std::move(kept);
    return changed;
  }

 private:
  bool Visible(QPDFObjectHandle oc) {
    auto found = visible_.find(KeyOf(oc));
    return found == visible_.end() || found->second;
  }

  bool ApplyXObject(XObjectElement& xobject, bool marked, int depth) {
    if (xobject.xobject == nullptr || !xobject.xobject->object.isStream()) return false;
    const QPDFObjGen id = xobject.xobject->object.getObjGen();
    if (auto done = done_.find(id); done != done_.end()) {
      // Another element drew the same stream: it takes what that one became.
      if (done->second == nullptr) return false;
      xobject.xobject = done->second;
      xobject.content = nullptr;
      return true;
    }
    done_[id] = nullptr;  // a form that draws itself is not entered again
    bool inside = false;
    if (xobject.kind == kElementForm) {
      inside = Apply(content::FormContent(xobject).elements, depth + 1);
    }
    if (!inside && !marked) return false;
    if (!inPlace_) {
      QPDFObjectHandle copy = xobject.xobject->object.copyStream();
      doc_.MarkChanged(copy.getObjGen());
      auto resource = std::make_shared<Resource>(*xobject.xobject);
      resource->object = copy;
      resource->holder = QPDFObjGen();
      xobject.xobject = resource;
    }
    QPDFObjectHandle stream = xobject.xobject->object;
    if (marked) stream.getDict().removeKey("/OC");
    if (inside) {
      content::RewriteForm(xobject);
      StripResources(doc_, stream, inPlace_);
    }
    doc_.MarkChanged(stream.getObjGen());
    done_[id] = xobject.xobject;
    return true;
  }

  cos::CosDocument& doc_;
  const std::map<ValueKey, bool>& visible_;
  const bool inPlace_;
  std::map<QPDFObjGen, content::ResourcePtr> done_;
};

// An appearance stream of one of a page's annotations, drawn as a form by
// an element of its own so that it is flattened as the page's forms are.
struct Appearance {
  QPDFObjectHandle annotation;
  QPDFObjectHandle holder;  // the dictionary that names the stream
  std::string key;
  QPDFObjectHandle box;  // the stream's /BBox as it was
  ElementPtr element;
};

std::vector<Appearance> Appearances(cos::CosDocument& doc, QPDFObjectHandle page) {
  std::vector<Appearance> found;
  QPDFObjectHandle annotations = page.getKey("/Annots");
  if (!annotations.isArray()) return found;
  auto add = [&](QPDFObjectHandle annotation, QPDFObjectHandle holder, const std::string& key) {
    QPDFObjectHandle stream = holder.getKey(key);
    if (!stream.isStream()) return;
    auto resource = std::make_shared<Resource>();
    resource->category = "/XObject";
    resource->object = stream;
    resource->cosId = doc.Id();
    auto element = std::make_shared<XObjectElement>(kElementForm);
    element->xobject = resource;
    found.push_back({annotation, holder, key, stream.getDict().getKey("/BBox"), element});
  };
  for (auto& annotation : annotations.aitems()) {
    QPDFObjectHandle appearance = annotation.isDictionary() ? annotation.getKey("/AP") : QPDFObjectHandle();
    if (!appearance.isInitialized() || !appearance.isDictionary()) continue;
    for (const char* kind : {"/N", "/R", "/D"}) {
      QPDFObjectHandle entry = appearance.getKey(kind);
      if (entry.isStream()) {
        add(annotation, appearance, kind);
      } else if (entry.isDictionary()) {
        for (const std::string& state : entry.getKeys()) add(annotation, entry, state);
      }
    }
  }
  return found;
}

std::vector<ElementPtr> ElementsOf(const std::vector<Appearance>& appearances) {
  std::vector<ElementPtr> elements;
  for (const Appearance& appearance : appearances) elements.push_back(appearance.element);
  return elements;
}

// Flattens the appearance streams as forms and puts what they became in
// their places: a stream the context hides goes, a copy replaces its
// original, and a rewritten stream keeps the box that maps it onto the
// annotation's rectangle.
bool FlattenAppearances(cos::CosDocument& doc, Flattener& flattener, std::vector<Appearance>& appearances) {
  std::vector<ElementPtr> drawn = ElementsOf(appearances);
  if (!flattener.Apply(drawn, 0)) return false;
  std::set<const Element*> kept;
  for (const ElementPtr& element : drawn) kept.insert(element.get());
  for (Appearance& appearance : appearances) {
    if (kept.count(appearance.element.get()) == 0) {
      appearance.holder.removeKey(appearance.key);
    } else {
      QPDFObjectHandle stream = static_cast<XObjectElement&>(*appearance.element).xobject->object;
      if (!stream.isSameObjectAs(appearance.holder.getKey(appearance.key))) {
        appearance.holder.replaceKey(appearance.key, stream);
      }
      QPDFObjectHandle dict = stream.getDict();
      if (appearance.box.isInitialized() && dict.getKey("/BBox").unparse() != appearance.box.unparse()) {
        dict.replaceKey("/BBox", appearance.box);
        doc.MarkChanged(stream.getObjGen());
      }
    }
    if (appearance.holder.isIndirect()) doc.MarkChanged(appearance.holder.getObjGen());
    if (appearance.annotation.isIndirect()) doc.MarkChanged(appearance.annotation.getObjGen());
  }
  return true;
}

// The page's annotations: those the context hides go, the others lose
// their /OC; true when any changed.
bool FlattenAnnotations(PDPage page, PDOCContext context) {
  std::vector<CosObj> candidates = cos::Run([&] {
    std::vector<CosObj> found;
    pages::Page& held = pages::LivePage(page);
    cos::CosDocument& cos = OpenedCosDocument(held.doc);
    QPDFObjectHandle annotations = held.dict.getKey("/Annots");
    if (!annotations.isArray()) return found;
    for (auto& annotation : annotations.aitems()) {
      if (annotation.isDictionary() && annotation.hasKey("/OC")) found.push_back(cos.Intern(annotation));
    }
    return found;
  });
  if (candidates.empty()) return false;
  std::set<std::uint64_t> hidden;
  for (const CosObj& annotation : candidates) {
    if (slots::PDModel::AnnotIsVisible(annotation, context) == 0) hidden.insert(KeyOf(annotation));
  }
  cos::Run([&] {
    pages::Page& held = pages::LivePage(page);
    cos::CosDocument& cos = OpenedCosDocument(held.doc);
    QPDFObjectHandle annotations = held.dict.getKey("/Annots");
    if (!annotations.isArray()) return;
    QPDFObjectHandle kept = QPDFObjectHandle::newArray();
    for (auto annotation : annotations.aitems()) {
      if (annotation.isDictionary() && annotation.hasKey("/OC")) {
        if (hidden.count(KeyOf(cos.Intern(annotation))) != 0) continue;
        annotation.removeKey("/OC");
        cos.MarkChanged(annotation);
      }
      kept.appendItem(annotation);
    }
    held.dict.replaceKey("/Annots", kept);
    cos.MarkChanged(held.dict.getObjGen());
  });
  return true;
}

bool FlattenPage(PDPage page, PDOCContext context, bool inPlace) {
  const PDEContent handle = slots::PagePDEContent::AcquirePageContent(page, 0);
  struct Release {
    PDPage page;
    ~Release() { slots::PagePDEContent::ReleasePageContent(page); }
  } release{page};
  slots::PDFEditRead::ContentGetNumElements(handle);  // reads the page's content
  std::shared_ptr<Content> content = content::FindAs<Content>(handle);
  const PDDoc doc = cos::Run([&] { return pages::LivePage(page).doc; });

  std::vector<Appearance> appearances;
  std::map<ValueKey, CosObj> values = cos::Run([&] {
    cos::CosDocument& cos = OpenedCosDocument(doc);
    cos::Hold(cos.Lock());
    std::map<ValueKey, CosObj> found;
    Walker walker(cos);
    walker.Collect(content->elements, found, 0);
    appearances = Appearances(cos, pages::LivePage(page).dict);
    walker.Collect(ElementsOf(appearances), found, 0);
    return found;
  });
  // Asked with the lock free: the context takes it itself.
  std::map<ValueKey, bool> visible;
  for (const auto& [key, value] : values) visible[key] = slots::PDModel::OCContextIsVisible(context, value) != 0;

  bool changed = false;
  bool shown = false;  // an appearance changed
  if (!values.empty()) {
    std::vector<PDEObject> released;
    cos::Run([&] {
      cos::CosDocument& cos = OpenedCosDocument(doc);
      cos::Hold(cos.Lock());
      Flattener flattener(cos, visible, inPlace);
      changed = flattener.Apply(content->elements, 0);
      if (changed) content->edited = true;
      shown = FlattenAppearances(cos, flattener, appearances);
      released = std::move(flattener.released);
    });
    for (PDEObject object : released) slots::PDFEditRead::ReleaseObject(object);
    if (changed) {
      slots::PagePDEContent::UpdatePageContent(page, 0);
      cos::Run([&] {
        cos::CosDocument& cos = OpenedCosDocument(doc);
        cos::Hold(cos.Lock());
        StripResources(cos, pages::LivePage(page).dict, inPlace);
      });
    }
  }
  const bool annotations = FlattenAnnotations(page, context);
  return changed || shown || annotations;
}

}  // namespace
}  // namespace kestrel::engine::optional

namespace kestrel::engine::slots::PDModel {

using namespace kestrel::engine::optional;

ASBool PageFlattenOC(PDPage page, PDOCContext context) {
  const PDDoc doc = cos::Run([&] { return pages::LivePage(page).doc; });
  CheckContext(doc, context);
  pages::RequirePermission(doc, kPermOpModify);
  return FlattenPage(page, context, false) ? 1 : 0;
}

ASBool DocFlattenOC(PDDoc doc, PDOCContext context) {
  CheckContext(doc, context);
  pages::RequirePermission(doc, kPermOpModify);
  bool changed = false;
  const ASInt32 count = GetNumPages(doc);
  for (ASInt32 i = 0; i < count; ++i) {
    const PDPage page = AcquirePage(doc, i);
    struct Release {
      PDPage page;
      ~Release() { ReleasePage(page); }
    } release{page};
    // Every page is flattened under the same context: a form they share
    // may change in place.
    changed = FlattenPage(page, context, true) || changed;
  }
  cos::Run([&] {
    cos::CosDocument& cos = OpenedCosDocument(doc);
    QPDFObjectHandle catalog = cos.Pdf().getRoot();
    if (!catalog.hasKey("/OCProperties")) return;
    catalog.removeKey("/OCProperties");
    cos.MarkChanged(catalog.getObjGen());
    changed = true;
  });
  return changed ? 1 : 0;
}

}  // namespace kestrel::engine::slots::PDModel
