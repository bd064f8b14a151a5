// The slots of form XObjects (see catalogue/Content.h): a content written
// as a form's stream, form elements over such streams, and a form's own
// content, read from its stream on first use and written back on request.
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <cstring>

#include "engine/content/ContentParser.h"
#include "engine/content/ContentWriter.h"
#include "engine/content/Forms.h"
#include "engine/cos/Deflate.h"
#include "engine/cos/StreamData.h"
#include "engine/cos/StreamPipes.h"

namespace kestrel::engine::content {
namespace {

using cos::Fail;

// The attribute block is read at byte offsets and not through a struct. The box at 40 runs up to
// the matrix at 56, so four 4-byte fixed numbers fit exactly, and the six of the matrix end at 80,
// within the 88 bytes required. A change to one offset has to keep the ranges apart.
constexpr ASInt32 kFormKind = 2;
constexpr ASInt32 kAttributesSize = 88;
constexpr std::size_t kBoxAt = 40;
constexpr std::size_t kMatrixAt = 56;
// A filter entry: two CosObj, the filter's atom, a 16-bit word.
constexpr std::size_t kFilterEntrySize = 2 * sizeof(CosObj) + sizeof(ASAtom) + sizeof(ASUns16);

// The kind is tested as well as the class because an XObjectElement need not be a form. Past this
// point callers use form->xobject without testing it for null.
std::shared_ptr<XObjectElement> FormOf(PDEElement handle) {
  std::shared_ptr<XObjectElement> form = std::dynamic_pointer_cast<XObjectElement>(FindObject(handle));
  if (form == nullptr || form->kind != kElementForm || form->xobject == nullptr) Raise(kErrNotContent);
  return form;
}

// Elements hold a document's id and not a pointer, so a document that is gone shows up here as an
// error. Callers run this inside cos::Run before they touch objects of that document, even where
// they drop the reference it gives; such a call is not redundant.
cos::CosDocument& HeldDocument(ASUns32 cosId) {
  cos::CosDocument* doc = cos::FindCosDocument(cosId);
  if (doc == nullptr) Fail(kErrCosInvalidObject);
  return *doc;
}

std::string Compress(const std::string& data) { return cos::Deflated(data); }

double D(ASFixed v) { return slots::OrbiSupport::FixedToDouble(v); }

// /BBox of a box: an inverted one (the empty box of an empty content) is
// no box readers accept, so it becomes the empty box at the origin.
QPDFObjectHandle BoxArray(double left, double bottom, double right, double top) {
  // The test is negated so that a failed comparison of either pair ends here. A box with left 10
  // and right 5 is written as [0 0 0 0], while one of zero width, left equal to right, is kept as
  // it is.
  if (!(left <= right && bottom <= top)) left = bottom = right = top = 0;
  return QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(left, bottom, right, top));
}

Rect BoxOf(const Content& content) {
  Rect box;
  for (const ElementPtr& element : content.elements) box.Unite(element->Box());
  return box;
}

// The /OC values around element in elements: true when found, with the
// values of the sequences on the way.
bool AroundPath(const std::vector<ElementPtr>& elements, const Element& element, std::vector<Membership>& path,
                int depth) {
  // The nesting is bounded before going down a level, so that a deep tree ends in an error and not
  // in an exhausted stack.
  if (depth > limits::kMaxContentNesting) Fail(kErrContentTooDeep);
  for (const ElementPtr& child : elements) {
    // Identity decides, not equality: a copy of the element elsewhere in the tree is no match. The
    // test comes before the child's own value is pushed, so a container searched for does not
    // appear in its own path.
    if (child.get() == &element) return true;
    const auto* mark = dynamic_cast<const MarkElement*>(child.get());
    if (mark == nullptr || mark->content == nullptr) continue;
    const Membership oc = MembershipOf(*mark);
    // A value without a document cannot be interned by the caller later, so it is left out
    // together with values that are no dictionaries.
    const bool counts = Has(oc.value) && oc.value.isDictionary() && oc.cosId != 0;
    if (counts) path.push_back(oc);
    // Finding the element returns at once, without the pop below, which leaves in path just the
    // values of the sequences around it, outermost first. A branch without the element takes back
    // what it pushed. For A containing B and C, with the element in C, path goes A, A B, A, A C.
    if (AroundPath(mark->content->elements, element, path, depth + 1)) return true;
    if (counts) path.pop_back();
  }
  return false;
}

// The /OC value of an element of its own: a form's stream's, a
// container's membership; none for other elements.
Membership OwnMembership(const Element& element) {
  if (const auto* form = dynamic_cast<const XObjectElement*>(&element);
      form != nullptr && form->kind == kElementForm && form->xobject != nullptr) {
    HeldDocument(form->xobject->cosId);
    if (!form->xobject->object.isStream()) return {};
    return {form->xobject->object.getDict().getKey("/OC"), form->xobject->cosId};
  }
  if (const auto* mark = dynamic_cast<const MarkElement*>(&element); mark != nullptr && mark->kind == kElementContainer) {
    // The sequence and its membership can carry different document ids, so the sequence's document
    // is looked up before the membership is read, and the membership's before the value is handed
    // on.
    if (mark->cosId != 0) HeldDocument(mark->cosId);
    Membership oc = MembershipOf(*mark);
    if (oc.cosId != 0) HeldDocument(oc.cosId);
    return oc;
  }
  return {};
}

bool HasOwnMembership(const Element& element) {
  return element.kind == kElementForm || element.kind == kElementContainer;
}

// Every /OC value that decides whether element shows.
std::vector<CosObj> OptionalValues(PDEElement handle, PDEContent contentHandle) {
  // Collects the element's own value first, then those of the sequences around it from the outside
  // in. Without a content, or when the element is not found in the one given, the own value is all
  // that counts.
  std::shared_ptr<Element> element = FindAs<Element>(handle);
  std::shared_ptr<Content> content = contentHandle != nullptr ? FindAs<Content>(contentHandle) : nullptr;
  if (content != nullptr) slots::PDFEditRead::ContentGetNumElements(contentHandle);  // read first
  return cos::Run([&] {
    std::vector<CosObj> values;
    if (element->cosId != 0) HeldDocument(element->cosId);
    const Membership own = OwnMembership(*element);
    if (Has(own.value) && own.value.isDictionary()) values.push_back(HeldDocument(own.cosId).Intern(own.value));
    if (content != nullptr) {
      if (content->cosId != 0) HeldDocument(content->cosId);
      std::vector<Membership> path;
      if (AroundPath(content->elements, *element, path, 0)) {
        for (const Membership& oc : path) values.push_back(HeldDocument(oc.cosId).Intern(oc.value));
      }
    }
    return values;
  });
}

}  // namespace

// The form's content, read from its stream the first time; the lock of
// the stream's document is held.
Content& FormContent(XObjectElement& form) {
  if (form.content != nullptr) return *form.content;
  QPDFObjectHandle stream = form.xobject->object;
  if (!stream.isStream()) Fail(kErrBadParameter);
  QPDFObjectHandle filter = stream.getDict().getKey("/Filter");
  // The length of the filter chain is checked before any decoding starts, since each filter in the
  // array adds a stage of work.
  if (filter.isArray() && static_cast<std::size_t>(filter.getArrayNItems()) > limits::kMaxFilterChain) {
    Fail(kErrTooManyFilters);
  }
  std::string data;
  Pl_String sink("kestrel form", nullptr, data);
  cos::LimitPipeline limited(&sink);
  bool filtered = false;
  bool ok = false;
  try {
    // The predictor check runs first, and if it fails the stream is not piped at all: filtered
    // stays false and the form reads as empty. The same holds for a filter qpdf cannot decode,
    // where the sink would otherwise keep encoded bytes that the parser would take for operators.
    ok = cos::PredictorRowsFit(stream) &&
         stream.pipeStreamData(&limited, &filtered, 0, qpdf_dl_generalized, true, false);
  } catch (const cos::CosError&) {
    // The engine's own errors go on to the caller. This handler has to stand before the general
    // one, which treats an exception as damage in the data and carries on.
    throw;
  } catch (const std::exception&) {
    ok = false;
  }
  // Tested outside the try block, so that an oversized stream is an error whichever way the
  // decoding ended, and is not passed off as a damaged one that was read in part.
  if (limited.Full()) Fail(kErrStreamTooLarge);
  // A stream that cannot be decoded reads as what came before the damage,
  // as a page's does.
  if (!filtered) data.clear();
  (void)ok;
  QPDFObjectHandle resources = stream.getDict().getKey("/Resources");
  auto content = std::make_shared<Content>();
  content->cosId = form.xobject->cosId;
  // A form without resources of its own names those of where it is drawn.
  const bool own = resources.isDictionary() || !form.outerResources.isDictionary();
  content->resources = resources.isDictionary() ? resources : form.outerResources;
  ParseResult parsed =
      ParseContent(data, content->resources, content->cosId, own ? stream.getObjGen() : form.outerHolder);
  content->elements = std::move(parsed.elements);
  // Stored only after parsing succeeded. A failure leaves form.content null, so the next call
  // reads the stream again instead of finding half a content.
  form.content = content;
  return *content;
}

// Writes the form's content into the same stream object, so everything that refers to the stream
// sees the new data. The content is read before the source locks are collected, because it is the
// elements that tell which documents those are.
void RewriteForm(XObjectElement& form, bool fitBox) {
  cos::CosDocument& target = HeldDocument(form.xobject->cosId);
  Content& content = FormContent(form);
  for (const cos::LockRef& lock : LocksOfSources(content, target.Id())) cos::Hold(*lock);
  // The cache lives for this one write, enough for an object of another document used by several
  // elements to be copied once.
  CopyCache copies;
  Written written = WriteContent(content, target, copies, true);
  QPDFObjectHandle stream = form.xobject->object;
  QPDFObjectHandle dict = stream.getDict();
  // The null third argument drops the old /DecodeParms. Parameters left from a previous filter,
  // such as a predictor, would make readers misread the new Flate data.
  stream.replaceStreamData(Compress(written.data), QPDFObjectHandle::newName("/FlateDecode"),
                           QPDFObjectHandle::newNull());
  if (fitBox) {
    const Rect box = BoxOf(content);
    // A content that draws only what its box does not count (a shading
    // over a clip) keeps the form's box; an empty one has the empty box.
    if (!box.empty || content.elements.empty() || !dict.getKey("/BBox").isRectangle()) {
      // Reached in three cases: the elements have a box, there are no elements, or the old /BBox
      // is no rectangle. In the last two the box can be empty and is written as [0 0 0 0].
      dict.replaceKey("/BBox", box.empty ? BoxArray(0, 0, 0, 0) : BoxArray(box.left, box.bottom, box.right, box.top));
    }
  }
  // When nothing was added or left out, the stream's /Resources entry stays untouched. That
  // includes a form that has none and uses those of its surroundings.
  if (written.changed) {
    dict.replaceKey("/Resources", written.resources);
    target.Adopt(written.resources, stream.getObjGen());
    // The content in memory follows the dictionary just written, so that a later write starts from
    // the names the stream now uses, and the default spaces kept for the old dictionary are
    // dropped with it.
    content.resources = written.resources;
    content.defaultSpaces.clear();
  }
  target.MarkChanged(stream.getObjGen());
  // Cleared last, so a write that fails on the way leaves the content marked as edited.
  content.edited = false;
}

}  // namespace kestrel::engine::content

namespace kestrel::engine::slots::PDFEditWrite {

using namespace content;

// Makes a new form stream from a content, with the box and matrix the caller gives; the box is not
// fitted to the elements as RewriteForm can do. The arguments are checked before anything is
// created in the document, so a bad one leaves it unchanged.
void ContentToCosObj(PDEContent handle, ASInt32 kind, const void* attributes, ASInt32 size, CosDoc doc,
                     const void* filters, CosObj* streamOut, CosObj* resourcesOut) {
  if (kind != kFormKind || attributes == nullptr || size != kAttributesSize || streamOut == nullptr ||
      resourcesOut == nullptr) {
    Raise(kErrBadParameter);
  }
  const auto* bytes = static_cast<const unsigned char*>(attributes);
  FixedRect box;
  std::memcpy(&box, bytes + kBoxAt, sizeof box);
  FixedMatrix matrix;
  std::memcpy(&matrix, bytes + kMatrixAt, sizeof matrix);
  // The empty box, as a caller's empty rectangle converts it: the whole
  // fixed range, which would box nothing the content draws.
  const bool everything = box.left == static_cast<ASFixed>(0x80000001u) && box.bottom == box.left &&
                          box.right == 0x7FFFFFFE && box.top == box.right;
  // BoxArray would not catch this box, since its sides are in order: as 16.16 fixed numbers they
  // run from about -32768 to 32768 and would be written that way.
  if (everything) box = FixedRect{0, 0, 0, 0};
  bool flate = false;
  if (filters != nullptr) {
    ASInt32 count = 0;
    std::memcpy(&count, filters, sizeof count);
    // At most one filter is taken. With a count of 0 no entry is read and the data is stored
    // uncompressed, as it is when filters is null.
    if (count < 0 || count > 1) Raise(kErrBadParameter);
    if (count == 1) {
      ASAtom atom = ASAtomNull;
      // The atom lies behind the count and two CosObj. It is copied bytewise because the packed
      // layout does not promise the alignment a direct read would need.
      std::memcpy(&atom, static_cast<const unsigned char*>(filters) + sizeof count + 2 * sizeof(CosObj), sizeof atom);
      const char* name = atom == ASAtomNull ? nullptr : Core::AtomGetString(atom);
      if (name == nullptr || std::strcmp(name, "FlateDecode") != 0) Raise(kErrBadParameter);
      flate = true;
    }
  }
  // Ties the packed entry to 22 bytes. Should one of the member types change size, the build stops
  // here instead of the atom being read from the wrong place.
  static_assert(kFilterEntrySize == 22);
  std::shared_ptr<Content> content = FindAs<Content>(handle);
  PDEContent readable = handle;
  // Done before cos::Run, while no document lock has been taken by this call.
  PDFEditRead::ContentGetNumElements(readable);  // a page's content is read before it is written
  cos::Run([&] {
    cos::CosDocument& target = cos::GetCosDocument(doc);
    cos::Hold(target.Lock());
    for (const cos::LockRef& lock : LocksOfSources(*content, target.Id())) cos::Hold(*lock);
    CopyCache copies;
    // Written without pruning, so resources that no operator names stay in the dictionary, unlike
    // in RewriteForm.
    Written written = WriteContent(*content, target, copies);
    QPDFObjectHandle stream = target.Pdf().newStream();
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", BoxArray(D(box.left), D(box.bottom), D(box.right), D(box.top)));
    dict.replaceKey("/Matrix", QPDFObjectHandle::newArray(QPDFObjectHandle::Matrix(
                                   D(matrix.a), D(matrix.b), D(matrix.c), D(matrix.d), D(matrix.h), D(matrix.v))));
    // A content without resources still gets a dictionary, an empty one. The form then does not
    // fall back on the names of the place it is drawn in, and resourcesOut has a dictionary to
    // refer to.
    QPDFObjectHandle resources = Has(written.resources) && !written.resources.isNull()
                                     ? written.resources
                                     : QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Resources", resources);
    if (flate) {
      stream.replaceStreamData(Compress(written.data), QPDFObjectHandle::newName("/FlateDecode"),
                               QPDFObjectHandle::newNull());
    } else {
      stream.replaceStreamData(written.data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    }
    target.MarkChanged(stream.getObjGen());
    target.Adopt(resources, stream.getObjGen());
    *streamOut = target.Intern(stream);
    *resourcesOut = target.Intern(dict.getKey("/Resources"));
  });
}

// Makes an element over an existing stream without copying it: a later write through the element
// changes that very stream. FormCopy is the way to a separate one.
PDEElement FormCreateFromCosObj(const CosObj* stream, const CosObj* resources, const FixedMatrix* matrix) {
  if (stream == nullptr) Raise(kErrBadParameter);
  auto form = std::make_shared<XObjectElement>(kElementForm);
  cos::Run([&] {
    cos::Resolved resolved = cos::Resolve(*stream);
    if (resolved.IsNull() || !resolved.entry->object.isStream()) Fail(kErrBadParameter);
    QPDFObjectHandle object = resolved.entry->object;
    QPDFObjectHandle dict = object.getDict();
    // A missing /Subtype is accepted; one that names something else, such as /Image, is refused.
    if (dict.getKey("/Subtype").isName() && dict.getKey("/Subtype").getName() != "/Form") Fail(kErrBadParameter);
    // The stream's own resources win: the ones given are used only when it has no dictionary. If
    // those are null or no dictionary either, they are passed over without an error.
    if (resources != nullptr && !dict.getKey("/Resources").isDictionary()) {
      // Resources given apart from the stream become its own.
      cos::Resolved given = cos::ResolveIn(*resolved.doc, *resources);
      if (!given.IsNull() && given.entry->object.isDictionary()) {
        dict.replaceKey("/Resources", given.entry->object);
        resolved.doc->MarkChanged(object);
      }
    }
    form->xobject = std::make_shared<Resource>(Resource{"/XObject", "/Fm", object, resolved.doc->Id(), {}});
    form->cosId = resolved.doc->Id();
  });
  if (matrix != nullptr) {
    form->ctm = Matrix{{D(matrix->a), D(matrix->b), D(matrix->c), D(matrix->d), D(matrix->h), D(matrix->v)}};
  }
  form->handle = AddObject(form);  // the caller's reference
  return form->handle;
}

PDEElement FormCopy(PDEElement handle) {
  std::shared_ptr<XObjectElement> form = FormOf(handle);
  ElementPtr made = cos::Run([&] {
    cos::CosDocument& doc = HeldDocument(form->xobject->cosId);
    ElementPtr copy = form->Clone();
    // Its own stream, so that writing one never changes the other; the
    // resources stay shared.
    QPDFObjectHandle stream = form->xobject->object.copyStream();
    // The copied stream is a new object of the same document and has to be recorded as changed
    // there, or the document would not know of it as something to write.
    doc.MarkChanged(stream.getObjGen());
    static_cast<XObjectElement&>(*copy).xobject =
        std::make_shared<Resource>(Resource{"/XObject", form->xobject->name, stream, doc.Id(), {}});
    return copy;
  });
  made->handle = AddObject(made);  // the caller's reference
  return made->handle;
}

PDEContent FormGetContent(PDEElement handle) {
  std::shared_ptr<XObjectElement> form = FormOf(handle);
  const PDEContent content = cos::Run([&] {
    HeldDocument(form->xobject->cosId);
    FormContent(*form);
    // The handle is made once and kept, so repeated calls give the same one. The form holds one
    // reference for as long as it keeps this content, and each call adds another that its caller
    // has to release.
    if (form->contentHandle == nullptr) form->contentHandle = AddObject(form->content);  // the form's reference
    return form->contentHandle;
  });
  PDFEditRead::AcquireObject(content);  // the caller's
  return content;
}

// Swaps the content of the element; the stream's data is not written here, which is the work of
// FormUpdateStream.
void FormSetContent(PDEElement handle, PDEContent contentHandle) {
  std::shared_ptr<XObjectElement> form = FormOf(handle);
  std::shared_ptr<Content> content = FindAs<Content>(contentHandle);
  PDFEditRead::ContentGetNumElements(contentHandle);  // a page's content is read first
  // Taken before the old reference is given back. If the same content is set again, its count goes
  // up and then down, and never touches zero in between.
  PDFEditRead::AcquireObject(contentHandle);          // the form's reference
  PDEObject previous = nullptr;
  try {
    cos::Run([&] {
      HeldDocument(form->xobject->cosId);
      // A form placed inside its own content would make a cycle, and walks over the tree, such as
      // the one for boxes or for writing, would not end.
      if (Within(*form, *content)) Fail(kErrContentHoldsItself);
      previous = form->contentHandle;
      form->content = content;
      form->contentHandle = contentHandle;
    });
  } catch (...) {
    // The form was not changed, so the reference taken for it above is given back and the error
    // passed on.
    PDFEditRead::ReleaseObject(contentHandle);
    throw;
  }
  if (previous != nullptr) PDFEditRead::ReleaseObject(previous);
}

void ElementSetOCMD(PDEElement handle, PDOCMD md) {
  if (md == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<Element> element = FindAs<Element>(handle);
  // Fetched before cos::Run, like the other calls into PDModel here, which are made outside the
  // locked part.
  const CosObj dict = PDModel::OCMDGetCosObj(md);
  cos::Run([&] {
    if (auto* mark = dynamic_cast<MarkElement*>(element.get()); mark != nullptr && mark->kind == kElementContainer) {
      // A new container takes the document of its first membership.
      if (mark->cosId != 0) HeldDocument(mark->cosId);
      cos::Resolved resolved = cos::Resolve(dict);
      if (resolved.IsNull()) Fail(kErrBadParameter);
      // A container whose id is 0 belongs to no document yet and takes any membership. Once the id
      // is set, a membership from another document is refused, as a form's is below.
      if (mark->cosId != 0 && resolved.doc->Id() != mark->cosId) Fail(kErrOCOtherDocument);
      auto resource =
          std::make_shared<Resource>(Resource{"/Properties", "/MC", resolved.entry->object, resolved.doc->Id(), {}});
      // For the tag /OC the property list is itself the membership, so it is replaced and the
      // inline properties are emptied, leaving one source for the value. With another tag the
      // properties keep their own meaning and the membership is held beside them.
      if (mark->tag == "/OC") {
        mark->propertiesResource = resource;
        mark->properties = QPDFObjectHandle();
      } else {
        mark->membership = resource;
      }
      mark->cosId = resolved.doc->Id();
      return;
    }
    // Elements that are neither container nor form end here with an error.
    std::shared_ptr<XObjectElement> form = FormOf(handle);
    cos::CosDocument& doc = HeldDocument(form->xobject->cosId);
    cos::Resolved resolved = cos::Resolve(dict);
    if (resolved.IsNull()) Fail(kErrBadParameter);
    if (resolved.doc != &doc) Fail(kErrOCOtherDocument);
    // The entry goes into the stream's dictionary at once, without a rewrite of the content, and
    // so applies wherever else this stream is drawn.
    form->xobject->object.getDict().replaceKey("/OC", resolved.entry->object);
    doc.MarkChanged(form->xobject->object);
  });
}

void ElementRemoveOCMD(PDEElement handle) {
  std::shared_ptr<Element> element = FindAs<Element>(handle);
  if (auto* mark = dynamic_cast<MarkElement*>(element.get()); mark != nullptr && mark->kind == kElementContainer) {
    cos::Run([&] {
      if (mark->cosId != 0) HeldDocument(mark->cosId);
      // The container keeps its document id, so a membership set later still has to come from that
      // document.
      mark->membership = nullptr;
      if (mark->tag == "/OC") {
        mark->propertiesResource = nullptr;
        mark->properties = QPDFObjectHandle();
      }
    });
    return;
  }
  std::shared_ptr<XObjectElement> form = FormOf(handle);
  cos::Run([&] {
    cos::CosDocument& doc = HeldDocument(form->xobject->cosId);
    QPDFObjectHandle dict = form->xobject->object.getDict();
    // Nothing to remove means nothing to record: the document is not marked as changed.
    if (!dict.hasKey("/OC")) return;
    dict.removeKey("/OC");
    doc.MarkChanged(form->xobject->object);
  });
}

}  // namespace kestrel::engine::slots::PDFEditWrite

namespace kestrel::engine::slots::PDFEditRead {

using namespace content;

void FormGetCosObj(PDEElement handle, CosObj* stream) {
  if (stream == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<XObjectElement> form = FormOf(handle);
  *stream = cos::Run([&] { return HeldDocument(form->xobject->cosId).Intern(form->xobject->object); });
}

ASBool ElementIsVisible(PDEElement handle, PDEContent content, PDOCContext context) {
  if (context == nullptr) Raise(kErrBadParameter);
  // All the values have to be visible at once: a form whose own group is on is still hidden by an
  // enclosing sequence whose group is off. An element without values is visible.
  for (const CosObj& oc : OptionalValues(handle, content)) {
    if (PDModel::OCContextIsVisible(context, oc) == 0) return 0;
  }
  return 1;
}

ASBool ElementMakeVisible(PDEElement handle, PDEContent content, PDOCContext context) {
  if (context == nullptr) Raise(kErrBadParameter);
  const std::vector<CosObj> values = OptionalValues(handle, content);
  if (values.empty()) return 1;
  // Each value is shown in turn; should one not show, or a later one hide
  // an earlier, every state goes back to what it was.
  PDOCG* groups = PDModel::DocGetOCGs(PDModel::OCContextGetDoc(context));
  // Frees the list on each way out, including an error thrown by one of the calls below.
  struct FreeGroups {
    PDOCG* list;
    ~FreeGroups() { OrbiSupport::Free(list); }
  } freeGroups{groups};
  std::size_t count = 0;
  while (groups != nullptr && groups[count] != nullptr) ++count;
  // One more than the number of groups, so the vector is not empty even for a document without
  // groups. For 3 groups it holds 4 entries, and the last stays 0.
  std::vector<ASBool> states(count + 1, 0);
  if (count > 0) PDModel::OCContextGetOCGStates(context, groups, states.data());
  auto restore = [&] {
    if (count > 0) PDModel::OCContextSetOCGStates(context, groups, states.data());
  };
  try {
    for (const CosObj& oc : values) PDModel::OCContextMakeVisible(context, oc);
  } catch (...) {
    // This error alone is an answer, that the value cannot be shown, and becomes 0. Others are
    // real failures and go to the caller.
    if (Thread().error != kErrOCCannotShow) throw;
    restore();
    return 0;
  }
  for (const CosObj& oc : values) {
    if (PDModel::OCContextIsVisible(context, oc) == 0) {
      restore();
      return 0;
    }
  }
  return 1;
}

PDOCMD ElementGetOCMD(PDEElement handle) {
  std::shared_ptr<Element> element = FindAs<Element>(handle);
  // An element of a kind that cannot have a membership is an error, whereas a form or container
  // that merely has none gives a null result below.
  if (!HasOwnMembership(*element)) Raise(kErrNotContent);
  PDDoc owner = nullptr;
  bool group = false;
  const CosObj oc = cos::Run([&] {
    const Membership own = OwnMembership(*element);
    // The empty CosObj stands for no membership and is recognised after the run by both its fields
    // being 0.
    if (!Has(own.value) || !own.value.isDictionary() || own.cosId == 0) return CosObj{};
    cos::CosDocument& doc = HeldDocument(own.cosId);
    owner = doc.Owner();
    QPDFObjectHandle type = own.value.getKey("/Type");
    // An /OC value may name a group directly instead of a membership dictionary. The group is then
    // wrapped into a new membership with it as the sole entry and the policy that any group on is
    // enough, so it shows exactly when the group does.
    group = type.isName() && type.getName() == "/OCG";
    return doc.Intern(own.value);
  });
  if (oc.a == 0 && oc.b == 0) return nullptr;
  if (!group) return PDModel::OCMDFromCosObj(oc);
  const PDOCG groups[] = {PDModel::OCGFromCosObj(oc), nullptr};
  return PDModel::OCMDCreate(owner, groups, kOCPolicyAnyOn, CosObj{});
}

}  // namespace kestrel::engine::slots::PDFEditRead

namespace kestrel::engine::slots::QMExtras {

using namespace content;

// Writes the content back and fits the box to it. A form whose content was not asked for before is
// read first.
void FormUpdateStream(PDEElement handle) {
  std::shared_ptr<XObjectElement> form = FormOf(handle);
  cos::Run([&] { RewriteForm(*form, true); });
}

}  // namespace kestrel::engine::slots::QMExtras
