// Actions (see catalogue/Navigation.h).
#include <functional>
#include <unordered_set>
#include <vector>

#include "engine/EngineInternal.h"
#include "engine/navigation/NavigationInternal.h"
#include "engine/pages/PagesInternal.h"

namespace kestrel::engine {
namespace {

using cos::Fail;
using navigation::HandleOf;
using navigation::WordsOf;

// The name as a PDF key or value is written, with its slash: an atom for "URI" gives "/URI". An
// atom without text, or with an empty one, is refused, so no action gets a bare "/" as its /S.
std::string SubtypeName(ASAtom subtype) {
  const char* text = slots::Core::AtomGetString(subtype);
  if (text == nullptr || *text == '\0') Fail(kErrBadParameter);
  return std::string("/") + text;
}

// subtype must carry its slash already, as SubtypeName returns it. The dictionary becomes an
// indirect object of doc, so other objects can refer to it.
QPDFObjectHandle NewActionDict(cos::CosDocument& doc, const std::string& subtype) {
  QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/Action"));
  dict.replaceKey("/S", QPDFObjectHandle::newName(subtype));
  return doc.MakeIndirect(dict);
}

// Calls visit with the action and each action of its /Next chain (a
// dictionary or an array of them), each once, so a chain that loops ends;
// visit returns false to stop, and so does the walk. A chain longer than
// its budget stops the walk too: no viewer runs so many actions for one
// click.
bool ForEachAction(QPDFObjectHandle first, const std::function<bool(QPDFObjectHandle&)>& visit) {
  const std::uint64_t budget = limits::BudgetOf(limits::Budget::kActionChain);
  std::uint64_t visited = 0;
  std::unordered_set<QPDFObjGen, cos::ObjGenHash> indirect;
  std::unordered_set<const QPDFObject*> direct;
  std::vector<QPDFObjectHandle> pending{first};
  while (!pending.empty()) {
    QPDFObjectHandle item = pending.back();
    pending.pop_back();
    if (item.isNull()) continue;
    // An indirect object is known by its object number, a direct one, which has none, by its
    // address.
    const bool fresh = item.isIndirect() ? indirect.insert(item.getObjGen()).second
                                         : direct.insert(item.getObjectPtr()).second;
    if (!fresh) continue;
    if (item.isArray()) {
      // Pushed last to first because pending is a stack: [A B C] is visited as A, then A's own
      // /Next chain, then B.
      for (int i = item.getArrayNItems() - 1; i >= 0; --i) pending.push_back(item.getArrayItem(i));
      continue;
    }
    // A budget of n lets n actions through and stops at the next. Arrays, nulls and repeated items
    // are not counted.
    if (++visited > budget || !visit(item)) return false;
    // At the end of a chain getKey returns null, which the next round drops.
    if (item.isDictionary()) pending.push_back(item.getKey("/Next"));
  }
  return true;
}

// The filespec to store in doc: itself, or a copy when it is of
// another document.
QPDFObjectHandle FileSpecIn(cos::CosDocument& doc, CosObj fileSpec) {
  cos::Resolved given = cos::Resolve(fileSpec);
  if (given.IsNull()) Fail(kErrBadParameter);
  if (given.doc == &doc) return given.entry->object;
  QPDFObjectHandle original = given.entry->object;
  cos::Copier copier(*given.doc, doc);
  QPDFObjectHandle copy;
  copier.Complete([&] {
    copy = original.isIndirect() ? copier.Reserve(original, true) : copier.Direct(original, 0);
  });
  return copy;
}

// A direct copy of a scalar element of a destination.
QPDFObjectHandle ScalarCopy(QPDFObjectHandle item) {
  // This comes before the indirect test, so a reference that resolves to null becomes a direct
  // null, while any other reference is refused.
  if (item.isNull()) return QPDFObjectHandle::newNull();
  if (item.isIndirect() || !item.isScalar()) Fail(kErrBadParameter);
  return item.shallowCopy();
}

}  // namespace

namespace slots::PDModel {

PDAction ActionNew(PDDoc doc, ASAtom subtype) {
  return cos::Run([&] {
    const pages::Opened opened = pages::Open(doc);
    // SubtypeName runs before the dictionary is made, so a refused subtype adds no object to the
    // document.
    QPDFObjectHandle dict = NewActionDict(opened.cos, SubtypeName(subtype));
    return HandleOf<PDAction>(opened.cos.Intern(dict));
  });
}

CosObj ActionGetCosObj(PDAction action) { return WordsOf(action); }

PDAction ActionFromCosObj(CosObj obj) { return HandleOf<PDAction>(obj); }

ASAtom ActionGetSubtype(PDAction action) {
  const std::string name = cos::Run([&] {
    QPDFObjectHandle s = navigation::LiveDictionary(WordsOf(action)).entry->object.getKey("/S");
    // Undoes SubtypeName: "/GoTo" gives "GoTo". A missing /S, or one that is no name, gives the
    // empty string.
    return s.isName() ? s.getName().substr(1) : std::string();
  });
  return Atom(name.c_str());
}

ASBool ActionIsValid(PDAction action) {
  return navigation::Answer([&]() -> ASBool {
    cos::Entry* entry = cos::TryResolve(WordsOf(action));
    if (entry == nullptr || !entry->object.isDictionary() || !entry->object.getKey("/S").isName()) return 0;
    // Only the first action needs a name in /S; those after it need only be dictionaries. A loop
    // does not make the chain invalid, but a chain over the budget does.
    return ForEachAction(entry->object, [](QPDFObjectHandle& item) { return item.isDictionary(); }) ? 1 : 0;
  });
}

ASBool ActionEqual(PDAction x, PDAction y) { return slots::Cos::ObjEqual(WordsOf(x), WordsOf(y)); }

PDAction ActionNewGoTo(PDDoc doc, PDViewDest dest, PDDoc destDoc) {
  if (doc != destDoc) Raise(kErrBadParameter);
  const PDAction action = cos::Run([&] {
    const pages::Opened opened = pages::Open(doc);
    QPDFObjectHandle dict = NewActionDict(opened.cos, "/GoTo");
    return HandleOf<PDAction>(opened.cos.Intern(dict));
  });
  // Runs after the block above has ended, as it takes hold of the documents itself. Until it
  // returns the action has no /D.
  ActionSetGoToDest(action, dest);
  return action;
}

PDAction ActionNewFromFileSpec(PDDoc doc, ASAtom subtype, PDFileSpec fileSpec) {
  return cos::Run([&] {
    // Both documents are held before either is used: FileSpecIn may read from one and write a copy
    // into the other.
    cos::HoldBoth(LockOf(doc), cos::LockOf(WordsOf(fileSpec)));
    const pages::Opened opened = pages::Open(doc);
    // Stored before the action is made, so a refused filespec leaves no action behind.
    QPDFObjectHandle stored = FileSpecIn(opened.cos, WordsOf(fileSpec));
    QPDFObjectHandle dict = NewActionDict(opened.cos, SubtypeName(subtype));
    dict.replaceKey("/F", stored);
    return HandleOf<PDAction>(opened.cos.Intern(dict));
  });
}

CosObj ActionGetDest(PDAction action) {
  return cos::Run([&] {
    cos::Resolved dict = navigation::LiveDictionary(WordsOf(action));
    // A direct destination has no object number of its own, so it is interned together with the
    // action's entry that holds it.
    return dict.doc->Intern(dict.entry->object.getKey("/D"), dict.entry);
  });
}

PDFileSpec ActionGetFileSpec(PDAction action) {
  return cos::Run([&] {
    cos::Resolved dict = navigation::LiveDictionary(WordsOf(action));
    return HandleOf<PDFileSpec>(dict.doc->Intern(dict.entry->object.getKey("/F"), dict.entry));
  });
}

// Stores a new array rather than the one given, so later edits to dest's array do not reach the
// action. All checks come before /D is replaced: a refused destination leaves the old one in
// place.
void ActionSetGoToDest(PDAction action, PDViewDest dest) {
  cos::Run([&] {
    cos::HoldDocumentsOf(WordsOf(action), WordsOf(dest));
    cos::Resolved dict = navigation::LiveDictionary(WordsOf(action));
    cos::Resolved source = navigation::LiveArray(WordsOf(dest));
    QPDFObjectHandle array = source.entry->object;
    const int n = array.getArrayNItems();
    // The shortest destination accepted has a page and one more element, as in [page /Fit].
    if (n < 2) Fail(kErrCosWrongType);
    QPDFObjectHandle page = array.getArrayItem(0);
    // The page must be an object of its own: it is stored by reference, and its number is the key
    // to its copy in another document. A page given as an integer is refused.
    if (!page.isDictionary() || !page.isIndirect()) Fail(kErrCosWrongType);
    if (source.doc != dict.doc) {
      // The copy of the page that InsertPages made here, if it still is a page.
      Document& here = LiveDocument(dict.doc->Owner());
      const auto copy = here.pageCopies.find({source.doc->Id(), page.getObjGen()});
      if (copy == here.pageCopies.end()) Fail(kErrForeignPage);
      // A number whose object is gone resolves to null, which the dictionary test catches before
      // the position is looked up.
      QPDFObjectHandle mapped = dict.doc->Pdf().getObject(copy->second);
      if (!mapped.isDictionary() || pages::PositionOf(pages::Open(dict.doc->Owner()), mapped) < 0) {
        Fail(kErrForeignPage);
      }
      page = mapped;
    }
    QPDFObjectHandle stored = QPDFObjectHandle::newArray();
    stored.appendItem(page);
    // Starts at 1 because the page is already in, as a reference, which ScalarCopy would refuse.
    for (int i = 1; i < n; ++i) stored.appendItem(ScalarCopy(array.getArrayItem(i)));
    dict.entry->object.replaceKey("/D", stored);
    // Also moves the document's change count, so the outline index in Bookmarks.cpp is read again
    // at its next use.
    dict.doc->MarkChanged(*dict.entry);
  });
}

}  // namespace slots::PDModel

}  // namespace kestrel::engine
