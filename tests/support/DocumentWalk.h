// Walks an opened document the way the object model reads it, through the
// engine's slots: every indirect object and what it holds directly, every
// stream decoded, every page with its boxes and label, the name trees, the
// outline with its destinations and actions, and optional content. Engine
// errors are expected of a damaged file and end only the step they stop;
// any other exception is a fault and leaves the walk. Budgets keep the walk
// of a large or crafted file short.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/EngineText.h"
#include "model/framework/Exceptions.h"

namespace kestrel::test {

// Budgets for one walk. The object, node and stream limits apply to the walk as a whole, while the
// tree, outline and action limits start afresh for each tree, traversal or chain.
struct WalkLimits {
  int objects = 5000;        // indirect objects visited
  int nodes = 50000;         // direct values visited inside them
  // The outermost value has depth 0, so values at depth 64 are still visited and those at 65 are
  // not. This also bounds the recursion of Value.
  int depth = 64;            // nesting followed inside one object
  std::int64_t streamBytes = 64 << 20;  // decoded bytes read in all
  int pages = 2000;
  int treeEntries = 5000;
  // Outline and Bookmarks each keep their own count, so the two together may visit twice this
  // number.
  int outlineItems = 5000;
  int actionChain = 100;
};

struct WalkReport {
  int objects = 0;
  int streams = 0;
  int pages = 0;
  // An error is caught by the innermost Step around it and counted once there; the enclosing steps
  // carry on.
  int engineErrors = 0;  // steps an engine error stopped
};

// Run goes through the parts of the document in turn, each inside a Step, so an engine error in
// one part does not keep the others from being read. Most results are dropped, since the calls
// themselves are the point; the report keeps only counts. The document handle is borrowed: it must
// stay open during the walk and is not released here.
class DocumentWalk {
 public:
  explicit DocumentWalk(PDDoc doc, WalkLimits limits = {}) : doc_(doc), limits_(limits) {}

  // Objects has to run before OptionalContent, because it fills ocValues_ on the way. The counters
  // and the report are not reset, so a second Run on the same object would start with part of its
  // budgets spent.
  WalkReport Run() {
    EngineExceptionFrame frame;
    Step([&] { cos_ = binding::PDModel::GetCosDoc(doc_); });
    // Without the low-level document nothing else is tried, and the report holds at most the one
    // error of the step above.
    if (cos_ == nullptr) return report_;
    Step([&] { Objects(); });
    Step([&] { Pages(); });
    Step([&] { NameTrees(); });
    Step([&] { Outline(); });
    Step([&] { Bookmarks(); });
    Step([&] { OptionalContent(); });
    return report_;
  }

 private:
  // Steps may be nested, and a return inside the lambda ends only that step. Exceptions other than
  // KestrelLibraryError pass through and end the whole walk.
  template <class Fn>
  void Step(Fn&& fn) {
    try {
      fn();
    } catch (const kestrel::framework::KestrelLibraryError&) {
      ++report_.engineErrors;
    }
  }

  // Enumeration callback whose data must point to a vector of exactly this pair type. It only
  // gathers handles, so the visiting, which may throw, takes place after the engine's enumeration
  // has returned.
  static ASBool Collect(CosObj key, CosObj value, void* data) {
    static_cast<std::vector<std::pair<CosObj, CosObj>>*>(data)->emplace_back(key, value);
    return 1;
  }
  static std::vector<std::pair<CosObj, CosObj>> Entries(CosObj obj) {
    std::vector<std::pair<CosObj, CosObj>> entries;
    binding::Cos::ObjEnum(obj, &Collect, &entries);
    return entries;
  }

  void Objects() {
    std::vector<std::pair<CosObj, CosObj>> all;
    binding::Cos::DocEnumIndirect(cos_, &Collect, &all);
    for (const auto& entry : all) {
      if (report_.objects >= limits_.objects) break;
      ++report_.objects;
      // The entry is itself an indirect object, so top is true; otherwise Value would take it for
      // a reference and skip it.
      Step([&] { Value(entry.first, 0, true); });
    }
  }

  // One value and what it holds directly; references are walked as the
  // indirect objects they name.
  void Value(CosObj obj, int depth, bool top) {
    // The node count runs over the whole walk. Once it passes the limit, the remaining objects are
    // still counted by Objects but no longer looked into.
    if (++nodes_ > limits_.nodes || depth > limits_.depth) return;
    // Keeps cycles from being followed: if object 5 holds a reference to 6 and 6 one back to 5,
    // each is visited from the list in Objects and neither from the other.
    if (!top && binding::Cos::ObjIsIndirect(obj)) return;
    switch (binding::Cos::ObjGetType(obj)) {
      case kCosInteger:
        binding::Cos::IntegerValue(obj);
        break;
      case kCosReal:
        binding::Cos::RealValue(obj);
        break;
      case kCosBoolean:
        binding::Cos::BooleanValue(obj);
        break;
      case kCosName: {
        ASInt32 length = 0;
        EngineMemoryGuard name(binding::Cos::NameValue(obj, &length));
        break;
      }
      case kCosString: {
        ASInt32 length = 0;
        // This call sets length before the next line needs it. There StringBytes and length are
        // arguments of one call, and C++ does not fix the order in which they are evaluated.
        binding::Cos::StringBytes(obj, &length);
        Step([&] { EngineText{binding::ASExtra::TextFromPDFText(binding::Cos::StringBytes(obj, &length), length)}; });
        break;
      }
      case kCosStream:
        Stream(obj);
        // Passed as top so that the dictionary is entered even if the engine reports it as
        // indirect like its stream. It has its own Step, and errors while reading the data were
        // already caught inside Stream.
        Step([&] { Value(binding::Cos::StreamDict(obj), depth + 1, true); });
        break;
      case kCosArray:
      case kCosDict:
        for (const auto& entry : Entries(obj)) {
          const bool dict = binding::Cos::ObjGetType(obj) == kCosDict;
          // For a dictionary the enumeration gives key and value; for an array the element is the
          // first of the pair.
          const CosObj held = dict ? entry.second : entry.first;
          // Noted before the value is visited, so a reference is kept too, although Value will not
          // enter it. OptionalContent evaluates these values later.
          if (dict && IsName(entry.first, "OC")) ocValues_.push_back(held);
          Step([&] { Value(held, depth + 1, false); });
        }
        break;
      default:
        break;
    }
  }

  static bool IsName(CosObj name, const char* text) {
    // The type is checked first so that NameValue is asked only of names. The comparison uses the
    // returned length and not a terminating zero.
    if (binding::Cos::ObjGetType(name) != kCosName) return false;
    ASInt32 length = 0;
    EngineMemoryGuard value(binding::Cos::NameValue(name, &length));
    return value.Bytes() != nullptr && std::string(value.Bytes(), static_cast<std::size_t>(length)) == text;
  }

  void Stream(CosObj stream) {
    ++report_.streams;
    binding::Cos::StreamLength(stream);
    binding::Cos::StreamPos(stream);
    // Once the byte budget is spent, further streams are still counted and their length and
    // position read, but their data is not opened.
    if (streamBytes_ >= limits_.streamBytes) return;
    // Each mode has its own Step, so data that cannot be decoded is still read raw.
    for (ASInt32 mode : {kStreamDecoded, kStreamRaw}) {
      Step([&] {
        // The guard closes the stream when the step ends, also when a read throws halfway.
        EngineGuard<ASStm> stm([](ASStm s) { binding::release::OrbiSupport::ReadStreamClose(s); },
                               binding::Cos::StreamOpen(stream, mode));
        char buffer[16384];
        // The budget is tested before each read, so the total can pass the limit by at most 16383
        // bytes, one buffer less one. A result of zero or below ends the loop.
        for (ASInt32 n; streamBytes_ < limits_.streamBytes &&
                        (n = binding::OrbiSupport::ReadStreamRead(buffer, 1, sizeof buffer, stm.Get())) > 0;) {
          // Bytes of both modes are added to the same total.
          streamBytes_ += n;
        }
      });
    }
  }

  void Pages() {
    const ASInt32 count = binding::PDModel::GetNumPages(doc_);
    for (ASInt32 i = 0; i < count && i < limits_.pages; ++i) {
      Step([&] {
        EngineGuard<PDPage> page([](PDPage p) { binding::release::PDModel::ReleasePage(p); },
                                 binding::PDModel::AcquirePage(doc_, i));
        // Counted only after the page was acquired, so a page that cannot be opened shows up as an
        // engine error and not as a page.
        ++report_.pages;
        FixedRect box{};
        binding::PDModel::GetPageBBox(page.Get(), &box);
        binding::PDModel::GetPageRotate(page.Get());
        binding::PDModel::GetPageNumber(page.Get());
        binding::PDModel::GetPageCosObj(page.Get());
      });
      // Labels are asked for by page index and not through the page object, so they are read even
      // when the step above failed.
      Step([&] {
        ASInt32 first = 0;
        ASInt32 last = 0;
        const PDPageLabel label = binding::PDModel::PageLabelRange(doc_, i, &first, &last);
        if (first <= last) {
          ASInt32 length = 0;
          binding::PDModel::PageLabelPrefix(label, &length);
          binding::PDModel::PageLabelFirstNumber(label);
          binding::PDModel::PageLabelStyle(label);
        }
        char text[256];
        const ASInt32 length = binding::PDModel::PageLabelText(doc_, i, text, sizeof text);
        // Looks the label just read up again, the reverse way, for the first 50 pages only.
        if (i < 50) binding::PDModel::PageForLabel(doc_, text, length);
      });
    }
  }

  void NameTrees() {
    for (const char* name : {"Dests", "EmbeddedFiles", "JavaScript", "AP", "Pages", "Templates"}) {
      Step([&] {
        CosObj root{};
        binding::PDModel::GetNameTree(doc_, binding::Core::AtomFromString(name), &root);
        // A document without this tree is no error: the return ends the step for this name and the
        // loop goes on with the next.
        if (binding::Cos::ObjGetType(root) == kCosNull) return;
        const PDNameTree tree = binding::PDModel::NameTreeFromCosObj(root);
        if (!binding::PDModel::NameTreeIsValid(tree)) return;
        std::vector<std::pair<CosObj, CosObj>> entries;
        binding::PDModel::NameTreeEnum(tree, &Collect, &entries);
        int n = 0;
        for (const auto& entry : entries) {
          // The limit applies to the visiting; the enumeration above has already gathered all
          // entries. Entries whose key is not a string count towards it too.
          if (++n > limits_.treeEntries) break;
          if (binding::Cos::ObjGetType(entry.first) != kCosString) continue;
          Step([&] {
            ASInt32 length = 0;
            const char* bytes = binding::Cos::StringBytes(entry.first, &length);
            CosObj found{};
            // Searches the tree for a key that the enumeration has just given, so that lookup is
            // exercised along with enumeration.
            binding::PDModel::NameTreeGet(tree, bytes, length, &found);
            // name is a plain char pointer, so it is made a string first; comparing with ==
            // directly would compare addresses.
            if (std::string(name) == "Dests") Destination(entry.second);
            if (std::string(name) == "EmbeddedFiles") Attachment(entry.second);
          });
        }
      });
    }
  }

  void Destination(CosObj stored) {
    Step([&] {
      const PDViewDest dest = binding::PDModel::ViewDestResolve(doc_, stored);
      if (!binding::PDModel::ViewDestIsValid(dest)) return;
      ASInt32 page = 0;
      ASAtom fit = 0;
      FixedRect rect{};
      ASFixed zoom = 0;
      binding::PDModel::ViewDestGetAttr(dest, &page, &fit, &rect, &zoom);
    });
  }

  // Follows the chain of /Next actions. seen ends a chain that returns to an indirect action, such
  // as 7 to 8 to 7; direct dictionaries have no number to remember and are bounded by actionChain
  // alone.
  void Action(CosObj dict) {
    std::set<std::pair<ASInt32, ASUns16>> seen;
    for (int n = 0; n < limits_.actionChain && binding::Cos::ObjGetType(dict) == kCosDict; ++n) {
      if (binding::Cos::ObjIsIndirect(dict) &&
          !seen.emplace(binding::Cos::ObjGetNumber(dict), binding::Cos::ObjGetGeneration(dict)).second) {
        break;
      }
      Step([&] {
        const PDAction action = binding::PDModel::ActionFromCosObj(dict);
        if (!binding::PDModel::ActionIsValid(action)) return;
        binding::PDModel::ActionGetSubtype(action);
        // The destination and the file specification have separate steps, so an action that fails
        // to give one is still asked for the other.
        Step([&] { Destination(binding::PDModel::ActionGetDest(action)); });
        Step([&] {
          const PDFileSpec filespec = binding::PDModel::ActionGetFileSpec(action);
          if (!binding::PDModel::FileSpecIsValid(filespec)) return;
          EngineText name;
          binding::PDModel::FileSpecGetFileName(filespec, name.Get());
        });
      });
      // Read outside the step above, so a broken action does not end the chain. An error in this
      // lookup itself does end it and is counted by the caller's Step.
      CosObj next = binding::Cos::DictGetByText(dict, "Next");
      // An array of next actions: follow the first, as a chain.
      if (binding::Cos::ObjGetType(next) == kCosArray) {
        next = binding::Cos::ArrayLength(next) > 0 ? binding::Cos::ArrayGet(next, 0) : CosObj{};
      }
      dict = next;
    }
  }

  void Outline() {
    const CosObj root = binding::Cos::DocGetRoot(cos_);
    // /OpenAction may hold either an action or a destination, so it is read both ways. Action does
    // nothing for a value that is not a dictionary.
    Step([&] { Action(binding::Cos::DictGetByText(root, "OpenAction")); });
    Step([&] { Destination(binding::Cos::DictGetByText(root, "OpenAction")); });
    // Depth first through /First and /Next, each item once.
    std::vector<CosObj> pending{binding::Cos::DictGetByText(binding::Cos::DictGetByText(root, "Outlines"), "First")};
    std::set<std::pair<ASInt32, ASUns16>> seen;
    int items = 0;
    while (!pending.empty() && items < limits_.outlineItems) {
      const CosObj item = pending.back();
      pending.pop_back();
      if (binding::Cos::ObjGetType(item) != kCosDict) continue;
      // Items met before are skipped without using up the item budget. Only indirect items can be
      // recognised this way.
      if (binding::Cos::ObjIsIndirect(item) &&
          !seen.emplace(binding::Cos::ObjGetNumber(item), binding::Cos::ObjGetGeneration(item)).second) {
        continue;
      }
      ++items;
      Step([&] {
        if (binding::Cos::DictHasKeyByText(item, "Dest")) Destination(binding::Cos::DictGetByText(item, "Dest"));
        if (binding::Cos::DictHasKeyByText(item, "A")) Action(binding::Cos::DictGetByText(item, "A"));
      });
      // The stack gives back the last item pushed, so /First goes on after /Next. For an item with
      // child B and sibling C, C is pushed, then B, and B with all below it is visited before C.
      pending.push_back(binding::Cos::DictGetByText(item, "Next"));
      pending.push_back(binding::Cos::DictGetByText(item, "First"));
    }
  }

  // An error while making the attachment is caught by the Step in NameTrees; size and name are
  // then read independently of each other.
  void Attachment(CosObj filespec) {
    const EngineAttachment attachment = binding::PDModel::AttachmentFromCosObj(filespec);
    if (!binding::PDModel::AttachmentIsValid(attachment)) return;
    Step([&] { binding::PDModel::AttachmentFileSize(attachment); });
    Step([&] { EngineText{binding::PDModel::AttachmentFileName(attachment)}; });
  }

  // The outline as the bookmark slots read it, depth first, each item once.
  void Bookmarks() {
    const PDBookmark root = binding::PDModel::BookmarkGetRoot(doc_);
    if (!binding::PDModel::BookmarkIsValid(root)) return;
    Step([&] {
      const EngineText title(std::u16string(u"missing"));
      binding::PDModel::BookmarkGetByTitle(root, title.Get(), -1);
    });
    std::vector<PDBookmark> pending{root};
    std::set<std::pair<ASUns32, ASUns32>> seen;
    int items = 0;
    while (!pending.empty() && items < limits_.outlineItems) {
      const PDBookmark item = pending.back();
      pending.pop_back();
      // Unlike Outline, this remembers every valid item, so links that loop back end here.
      if (!binding::PDModel::BookmarkIsValid(item) || !seen.emplace(item.a, item.b).second) continue;
      ++items;
      Step([&] {
        EngineText title;
        binding::PDModel::BookmarkGetTitle(item, title.Get());
      });
      Step([&] {
        PDColorValueRec color{};
        binding::PDModel::BookmarkGetColor(item, &color);
      });
      // These calls share one step, so the first that fails skips the rest of the group for this
      // item.
      Step([&] {
        binding::PDModel::BookmarkGetFlags(item);
        binding::PDModel::BookmarkIsOpen(item);
        binding::PDModel::BookmarkGetCount(item);
        binding::PDModel::BookmarkGetIndent(item);
        binding::PDModel::BookmarkGetParent(item);
        binding::PDModel::BookmarkGetPrev(item);
        binding::PDModel::BookmarkGetLastChild(item);
      });
      Step([&] { Action(binding::PDModel::ActionGetCosObj(binding::PDModel::BookmarkGetAction(item))); });
      // Sibling and child are fetched in separate steps, so a broken link in one direction does
      // not lose the other. The child is pushed last and therefore visited first.
      Step([&] { pending.push_back(binding::PDModel::BookmarkGetNext(item)); });
      Step([&] { pending.push_back(binding::PDModel::BookmarkGetFirstChild(item)); });
    }
  }

  void OptionalContent() {
    Step([&] {
      EngineMemoryGuard groups(binding::PDModel::DocGetOCGs(doc_));
      const PDOCContext context = binding::PDModel::DocGetOCContext(doc_);
      // The list ends with a null entry, and the list itself may be null. The guard holds it until
      // the loop is done.
      for (auto* g = static_cast<PDOCG*>(groups.Get()); g != nullptr && *g != nullptr; ++g) {
        Step([&] { EngineText{binding::PDModel::OCGGetName(*g)}; });
        Step([&] { EngineMemoryGuard{binding::PDModel::OCGGetIntent(*g)}; });
        Step([&] { binding::PDModel::OCGGetCurrentState(*g, context); });
      }
    });
    std::vector<PDOCConfig> configs;
    Step([&] {
      // The lambda captures nothing, as it must to become a plain function pointer, and so reaches
      // the vector through data. The configurations are read after the enumeration has ended.
      binding::PDModel::DocEnumOCConfigs(
          doc_,
          [](PDOCConfig config, void* data) -> ASBool {
            static_cast<std::vector<PDOCConfig>*>(data)->push_back(config);
            return 1;
          },
          &configs);
    });
    for (PDOCConfig config : configs) {
      Step([&] { EngineText{binding::PDModel::OCConfigGetName(config)}; });
      Step([&] { EngineMemoryGuard{binding::PDModel::OCConfigGetIntent(config)}; });
      Step([&] {
        ASUns8 base = 0;
        PDOCG* on = nullptr;
        PDOCG* off = nullptr;
        binding::PDModel::OCConfigGetOCGStates(config, &base, &on, &off);
        // The two lists are handed to guards right after the call that fills them; both pointers
        // start as null.
        EngineMemoryGuard onGuard(on);
        EngineMemoryGuard offGuard(off);
      });
    }
    if (ocValues_.empty()) return;
    Step([&] {
      // This context is created here and freed by the guard after the loop has used it for the
      // noted values, of which at most 200 are evaluated.
      EngineGuard<PDOCContext> context([](PDOCContext c) { binding::release::PDModel::OCContextFree(c); },
                                       binding::PDModel::OCContextNew(doc_));
      for (std::size_t i = 0; i < ocValues_.size() && i < 200; ++i) {
        Step([&] { binding::PDModel::OCContextIsVisible(context.Get(), ocValues_[i]); });
        Step([&] {
          const PDOCMD md = binding::PDModel::OCMDFromCosObj(ocValues_[i]);
          // A null result means there is no membership dictionary to ask, so only the visibility
          // check above applies to such a value.
          if (md == nullptr) return;
          EngineMemoryGuard groups(binding::PDModel::OCMDGetOCGs(md));
          binding::PDModel::OCMDGetVisPolicy(md);
          CosObj expression{};
          binding::PDModel::OCMDGetVisExpr(md, &expression);
        });
      }
    });
  }

  PDDoc doc_;
  WalkLimits limits_;
  WalkReport report_;
  CosDoc cos_ = nullptr;
  int nodes_ = 0;
  std::int64_t streamBytes_ = 0;
  // Values of /OC entries found by Value, in the order met and possibly with repeats.
  std::vector<CosObj> ocValues_;
};

}  // namespace kestrel::test
