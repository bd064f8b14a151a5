// Lookups of a document's objects by number, the walk of its indirect
// objects, and the name trees under the catalog's /Names (see
// catalogue/Labels.h).
#include <qpdf/QPDFXRefEntry.hh>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/cos/CosInternal.h"
#include "engine/documents/Documents.h"

namespace kestrel::engine {
namespace {

using cos::Fail;

// The object of a number, whatever its generation: the one the
// cross-reference table gives, else generation 0 (objects made since the
// document was read). A free or deleted number reads as a PDF null.
QPDFObjectHandle ObjectOfNumber(QPDF& pdf, int number) {
  const auto& table = pdf.getXRefTable();
  auto it = table.lower_bound(QPDFObjGen(number, 0));
  const int generation = it != table.end() && it->first.getObj() == number ? it->first.getGen() : 0;
  return pdf.getObjectByID(number, generation);
}

// The streams that only carry the file's structure (cross-reference and
// object streams), which no writer keeps as objects of their own.
bool IsStructure(QPDFObjectHandle& object) {
  if (!object.isStream()) return false;
  QPDFObjectHandle type = object.getDict().getKey("/Type");
  return type.isName() && (type.getName() == "/XRef" || type.getName() == "/ObjStm");
}

int ObjectCount(QPDF& pdf) {
  const std::size_t count = pdf.getObjectCount();
  return count > static_cast<std::size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                            : static_cast<int>(count);
}

cos::CosDocument& OpenCos(PDDoc doc) {
  Document& document = LiveDocument(doc);
  if (document.cos == nullptr) Fail(kErrNeedPassword);
  return cos::GetCosDocument(document.cos);
}

std::string TreeKey(ASAtom name) {
  const char* text = slots::Core::AtomGetString(name);
  if (text == nullptr || *text == '\0') Fail(kErrBadParameter);
  return std::string("/") + text;
}

// Marks the catalog's /Names changed: itself when indirect, else the
// catalog that holds it.
void MarkHolder(cos::CosDocument& document, QPDFObjectHandle& catalog, QPDFObjectHandle& names) {
  if (names.isIndirect()) {
    document.MarkChanged(names);
  } else {
    document.MarkChanged(catalog);
  }
}

}  // namespace

namespace slots::Cos {

CosObj DocGetObjByNumber(CosDoc doc, ASInt32 number) {
  return cos::Run([&] {
    cos::CosDocument& document = cos::GetCosDocument(doc);
    if (number < 1 || number > ObjectCount(document.Pdf())) Fail(kErrCosRange);
    return document.Intern(ObjectOfNumber(document.Pdf(), number));
  });
}

ASBool DocEnumIndirect(CosDoc doc, CosObjEnumProc proc, void* data) {
  if (proc == nullptr) Raise(kErrBadParameter);
  // Taken under the lock, called without it: the procedure runs the
  // caller's code, which may use the engine (and change the document).
  const std::vector<CosObj> objects = cos::Run([&] {
    cos::CosDocument& document = cos::GetCosDocument(doc);
    QPDF& pdf = document.Pdf();
    std::vector<CosObj> out;
    // qpdf's objects come in number order, one per number; walking them
    // rather than every number up to the highest keeps a sparse table cheap.
    for (QPDFObjectHandle& object : pdf.getAllObjects()) {
      if (object.isNull() || IsStructure(object)) continue;
      out.push_back(document.Intern(object));
    }
    return out;
  });
  for (const CosObj& object : objects) {
    if (proc(object, CosObj{}, data) == 0) return 0;
  }
  return 1;
}

}  // namespace slots::Cos

namespace slots::PDModel {

void GetNameTree(PDDoc doc, ASAtom name, CosObj* tree) {
  const std::string key = TreeKey(name);
  const CosObj found = cos::Run([&] {
    cos::CosDocument& document = OpenCos(doc);
    QPDFObjectHandle names = document.Pdf().getRoot().getKey("/Names");
    QPDFObjectHandle root = names.isDictionary() ? names.getKey(key) : QPDFObjectHandle::newNull();
    return root.isDictionary() ? document.Intern(root) : CosObj{};
  });
  if (tree != nullptr) *tree = found;
}

void CreateNameTree(PDDoc doc, ASAtom name, CosObj* tree) {
  const std::string key = TreeKey(name);
  const CosObj made = cos::Run([&] {
    cos::CosDocument& document = OpenCos(doc);
    QPDFObjectHandle catalog = document.Pdf().getRoot();
    QPDFObjectHandle names = catalog.getKey("/Names");
    if (!names.isDictionary()) {
      names = QPDFObjectHandle::newDictionary();
      catalog.replaceKey("/Names", names);
      document.MarkChanged(catalog);
    }
    QPDFObjectHandle root = names.getKey(key);
    if (!root.isDictionary()) {
      QPDFObjectHandle fresh = QPDFObjectHandle::newDictionary();
      fresh.replaceKey("/Names", QPDFObjectHandle::newArray());
      root = document.MakeIndirect(fresh);
      names.replaceKey(key, root);
      MarkHolder(document, catalog, names);
    }
    return document.Intern(root);
  });
  if (tree != nullptr) *tree = made;
}

void RemoveNameTree(PDDoc doc, ASAtom name) {
  const std::string key = TreeKey(name);
  cos::Run([&] {
    cos::CosDocument& document = OpenCos(doc);
    QPDFObjectHandle catalog = document.Pdf().getRoot();
    QPDFObjectHandle names = catalog.getKey("/Names");
    if (!names.isDictionary() || !names.hasKey(key)) return;
    names.removeKey(key);
    if (names.getKeys().empty()) {
      catalog.removeKey("/Names");
      document.MarkChanged(catalog);
    } else {
      MarkHolder(document, catalog, names);
    }
  });
}

}  // namespace slots::PDModel

}  // namespace kestrel::engine
