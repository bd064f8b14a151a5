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

#include "KestrelErrors.h"
#include "Source/Support/Framework/Exceptions.h"
#include "engine/EngineCalls.h"
#include "engine/EngineGuards.h"
#include "engine/EngineText.h"

namespace kestrel::test {

struct WalkLimits {
  int objects = 5000;        // indirect objects visited
  int nodes = 50000;         // direct values visited inside them
  int depth = 64;            // nesting followed inside one object
  std::int64_t streamBytes = 64 << 20;  // decoded bytes read in all
  int pages = 2000;
  int treeEntries = 5000;
  int outlineItems = 5000;
  int actionChain = 100;
};

struct WalkReport {
  int objects = 0;
  int streams = 0;
  int pages = 0;
  int engineErrors = 0;  // steps an engine error stopped
};

class DocumentWalk {
 public:
  explicit DocumentWalk(PDDoc doc, WalkLimits limits = {}) : doc_(doc), limits_(limits) {}

  WalkReport Run() {
    EngineExceptionFrame frame;
    Step([&] { cos_ = engine::PDModel::GetCosDoc(doc_); });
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
  template <class Fn>
  void Step(Fn&& fn) {
    try {
      fn();
    } catch (const QM::Framework::KestrelLibraryError&) {
      ++report_.engineErrors;
    }
  }

  static ASBool Collect(CosObj key, CosObj value, void* data) {
    static_cast<std::vector<std::pair<CosObj, CosObj>>*>(data)->emplace_back(key, value);
    return 1;
  }
  static std::vector<std::pair<CosObj, CosObj>> Entries(CosObj obj) {
    std::vector<std::pair<CosObj, CosObj>> entries;
    engine::Cos::ObjEnum(obj, &Collect, &entries);
    return entries;
  }

  void Objects() {
    std::vector<std::pair<CosObj, CosObj>> all;
    engine::Cos::DocEnumIndirect(cos_, &Collect, &all);
    for (const auto& entry : all) {
      if (report_.objects >= limits_.objects) break;
      ++report_.objects;
      Step([&] { Value(entry.first, 0, true); });
    }
  }

  // One value and what it holds directly; references are walked as the
  // indirect objects they name.
  void Value(CosObj obj, int depth, bool top) {
    if (++nodes_ > limits_.nodes || depth > limits_.depth) return;
    if (!top && engine::Cos::ObjIsIndirect(obj)) return;
    switch (engine::Cos::ObjGetType(obj)) {
      case kCosInteger:
        engine::Cos::IntegerValue(obj);
        break;
      case kCosReal:
        engine::Cos::RealValue(obj);
        break;
      case kCosBoolean:
        engine::Cos::BooleanValue(obj);
        break;
      case kCosName: {
        ASInt32 length = 0;
        EngineMemoryGuard name(engine::Cos::NameValue(obj, &length));
        break;
      }
      case kCosString: {
        ASInt32 length = 0;
        engine::Cos::StringBytes(obj, &length);
        Step([&] { EngineText{engine::ASExtra::TextFromPDFText(engine::Cos::StringBytes(obj, &length), length)}; });
        break;
      }
      case kCosStream:
        Stream(obj);
        Step([&] { Value(engine::Cos::StreamDict(obj), depth + 1, true); });
        break;
      case kCosArray:
      case kCosDict:
        for (const auto& entry : Entries(obj)) {
          const bool dict = engine::Cos::ObjGetType(obj) == kCosDict;
          const CosObj held = dict ? entry.second : entry.first;
          if (dict && IsName(entry.first, "OC")) ocValues_.push_back(held);
          Step([&] { Value(held, depth + 1, false); });
        }
        break;
      default:
        break;
    }
  }

  static bool IsName(CosObj name, const char* text) {
    if (engine::Cos::ObjGetType(name) != kCosName) return false;
    ASInt32 length = 0;
    EngineMemoryGuard value(engine::Cos::NameValue(name, &length));
    return value.Bytes() != nullptr && std::string(value.Bytes(), static_cast<std::size_t>(length)) == text;
  }

  void Stream(CosObj stream) {
    ++report_.streams;
    engine::Cos::StreamLength(stream);
    engine::Cos::StreamPos(stream);
    if (streamBytes_ >= limits_.streamBytes) return;
    for (ASInt32 mode : {kStreamDecoded, kStreamRaw}) {
      Step([&] {
        EngineGuard<ASStm> stm([](ASStm s) { engine::release::OrbiSupport::ReadStreamClose(s); },
                               engine::Cos::StreamOpen(stream, mode));
        char buffer[16384];
        for (ASInt32 n; streamBytes_ < limits_.streamBytes &&
                        (n = engine::OrbiSupport::ReadStreamRead(buffer, 1, sizeof buffer, stm.Get())) > 0;) {
          streamBytes_ += n;
        }
      });
    }
  }

  void Pages() {
    const ASInt32 count = engine::PDModel::GetNumPages(doc_);
    for (ASInt32 i = 0; i < count && i < limits_.pages; ++i) {
      Step([&] {
        EngineGuard<PDPage> page([](PDPage p) { engine::release::PDModel::ReleasePage(p); },
                                 engine::PDModel::AcquirePage(doc_, i));
        ++report_.pages;
        FixedRect box{};
        engine::PDModel::GetPageBBox(page.Get(), &box);
        engine::PDModel::GetPageRotate(page.Get());
        engine::PDModel::GetPageNumber(page.Get());
        engine::PDModel::GetPageCosObj(page.Get());
      });
      Step([&] {
        ASInt32 first = 0;
        ASInt32 last = 0;
        const PDPageLabel label = engine::PDModel::PageLabelRange(doc_, i, &first, &last);
        if (first <= last) {
          ASInt32 length = 0;
          engine::PDModel::PageLabelPrefix(label, &length);
          engine::PDModel::PageLabelFirstNumber(label);
          engine::PDModel::PageLabelStyle(label);
        }
        char text[256];
        const ASInt32 length = engine::PDModel::PageLabelText(doc_, i, text, sizeof text);
        if (i < 50) engine::PDModel::PageForLabel(doc_, text, length);
      });
    }
  }

  void NameTrees() {
    for (const char* name : {"Dests", "EmbeddedFiles", "JavaScript", "AP", "Pages", "Templates"}) {
      Step([&] {
        CosObj root{};
        engine::PDModel::GetNameTree(doc_, engine::Core::AtomFromString(name), &root);
        if (engine::Cos::ObjGetType(root) == kCosNull) return;
        const PDNameTree tree = engine::PDModel::NameTreeFromCosObj(root);
        if (!engine::PDModel::NameTreeIsValid(tree)) return;
        std::vector<std::pair<CosObj, CosObj>> entries;
        engine::PDModel::NameTreeEnum(tree, &Collect, &entries);
        int n = 0;
        for (const auto& entry : entries) {
          if (++n > limits_.treeEntries) break;
          if (engine::Cos::ObjGetType(entry.first) != kCosString) continue;
          Step([&] {
            ASInt32 length = 0;
            const char* bytes = engine::Cos::StringBytes(entry.first, &length);
            CosObj found{};
            engine::PDModel::NameTreeGet(tree, bytes, length, &found);
            if (std::string(name) == "Dests") Destination(entry.second);
            if (std::string(name) == "EmbeddedFiles") Attachment(entry.second);
          });
        }
      });
    }
  }

  void Destination(CosObj stored) {
    Step([&] {
      const PDViewDest dest = engine::PDModel::ViewDestResolve(doc_, stored);
      if (!engine::PDModel::ViewDestIsValid(dest)) return;
      ASInt32 page = 0;
      ASAtom fit = 0;
      FixedRect rect{};
      ASFixed zoom = 0;
      engine::PDModel::ViewDestGetAttr(dest, &page, &fit, &rect, &zoom);
    });
  }

  void Action(CosObj dict) {
    std::set<std::pair<ASInt32, ASUns16>> seen;
    for (int n = 0; n < limits_.actionChain && engine::Cos::ObjGetType(dict) == kCosDict; ++n) {
      if (engine::Cos::ObjIsIndirect(dict) &&
          !seen.emplace(engine::Cos::ObjGetNumber(dict), engine::Cos::ObjGetGeneration(dict)).second) {
        break;
      }
      Step([&] {
        const PDAction action = engine::PDModel::ActionFromCosObj(dict);
        if (!engine::PDModel::ActionIsValid(action)) return;
        engine::PDModel::ActionGetSubtype(action);
        Step([&] { Destination(engine::PDModel::ActionGetDest(action)); });
        Step([&] {
          const PDFileSpec filespec = engine::PDModel::ActionGetFileSpec(action);
          if (!engine::PDModel::FileSpecIsValid(filespec)) return;
          EngineText name;
          engine::PDModel::FileSpecGetFileName(filespec, name.Get());
        });
      });
      CosObj next = engine::Cos::DictGetByText(dict, "Next");
      // An array of next actions: follow the first, as a chain.
      if (engine::Cos::ObjGetType(next) == kCosArray) {
        next = engine::Cos::ArrayLength(next) > 0 ? engine::Cos::ArrayGet(next, 0) : CosObj{};
      }
      dict = next;
    }
  }

  void Outline() {
    const CosObj root = engine::Cos::DocGetRoot(cos_);
    Step([&] { Action(engine::Cos::DictGetByText(root, "OpenAction")); });
    Step([&] { Destination(engine::Cos::DictGetByText(root, "OpenAction")); });
    // Depth first through /First and /Next, each item once.
    std::vector<CosObj> pending{engine::Cos::DictGetByText(engine::Cos::DictGetByText(root, "Outlines"), "First")};
    std::set<std::pair<ASInt32, ASUns16>> seen;
    int items = 0;
    while (!pending.empty() && items < limits_.outlineItems) {
      const CosObj item = pending.back();
      pending.pop_back();
      if (engine::Cos::ObjGetType(item) != kCosDict) continue;
      if (engine::Cos::ObjIsIndirect(item) &&
          !seen.emplace(engine::Cos::ObjGetNumber(item), engine::Cos::ObjGetGeneration(item)).second) {
        continue;
      }
      ++items;
      Step([&] {
        if (engine::Cos::DictHasKeyByText(item, "Dest")) Destination(engine::Cos::DictGetByText(item, "Dest"));
        if (engine::Cos::DictHasKeyByText(item, "A")) Action(engine::Cos::DictGetByText(item, "A"));
      });
      pending.push_back(engine::Cos::DictGetByText(item, "Next"));
      pending.push_back(engine::Cos::DictGetByText(item, "First"));
    }
  }

  void Attachment(CosObj filespec) {
    const EngineAttachment attachment = engine::PDModel::AttachmentFromCosObj(filespec);
    if (!engine::PDModel::AttachmentIsValid(attachment)) return;
    Step([&] { engine::PDModel::AttachmentFileSize(attachment); });
    Step([&] { EngineText{engine::PDModel::AttachmentFileName(attachment)}; });
  }

  // The outline as the bookmark slots read it, depth first, each item once.
  void Bookmarks() {
    const PDBookmark root = engine::PDModel::BookmarkGetRoot(doc_);
    if (!engine::PDModel::BookmarkIsValid(root)) return;
    Step([&] {
      const EngineText title(std::u16string(u"missing"));
      engine::PDModel::BookmarkGetByTitle(root, title.Get(), -1);
    });
    std::vector<PDBookmark> pending{root};
    std::set<std::pair<ASUns32, ASUns32>> seen;
    int items = 0;
    while (!pending.empty() && items < limits_.outlineItems) {
      const PDBookmark item = pending.back();
      pending.pop_back();
      if (!engine::PDModel::BookmarkIsValid(item) || !seen.emplace(item.a, item.b).second) continue;
      ++items;
      Step([&] {
        EngineText title;
        engine::PDModel::BookmarkGetTitle(item, title.Get());
      });
      Step([&] {
        PDColorValueRec color{};
        engine::PDModel::BookmarkGetColor(item, &color);
      });
      Step([&] {
        engine::PDModel::BookmarkGetFlags(item);
        engine::PDModel::BookmarkIsOpen(item);
        engine::PDModel::BookmarkGetCount(item);
        engine::PDModel::BookmarkGetIndent(item);
        engine::PDModel::BookmarkGetParent(item);
        engine::PDModel::BookmarkGetPrev(item);
        engine::PDModel::BookmarkGetLastChild(item);
      });
      Step([&] { Action(engine::PDModel::ActionGetCosObj(engine::PDModel::BookmarkGetAction(item))); });
      Step([&] { pending.push_back(engine::PDModel::BookmarkGetNext(item)); });
      Step([&] { pending.push_back(engine::PDModel::BookmarkGetFirstChild(item)); });
    }
  }

  void OptionalContent() {
    Step([&] {
      EngineMemoryGuard groups(engine::PDModel::DocGetOCGs(doc_));
      const PDOCContext context = engine::PDModel::DocGetOCContext(doc_);
      for (auto* g = static_cast<PDOCG*>(groups.Get()); g != nullptr && *g != nullptr; ++g) {
        Step([&] { EngineText{engine::PDModel::OCGGetName(*g)}; });
        Step([&] { EngineMemoryGuard{engine::PDModel::OCGGetIntent(*g)}; });
        Step([&] { engine::PDModel::OCGGetCurrentState(*g, context); });
      }
    });
    std::vector<PDOCConfig> configs;
    Step([&] {
      engine::PDModel::DocEnumOCConfigs(
          doc_,
          [](PDOCConfig config, void* data) -> ASBool {
            static_cast<std::vector<PDOCConfig>*>(data)->push_back(config);
            return 1;
          },
          &configs);
    });
    for (PDOCConfig config : configs) {
      Step([&] { EngineText{engine::PDModel::OCConfigGetName(config)}; });
      Step([&] { EngineMemoryGuard{engine::PDModel::OCConfigGetIntent(config)}; });
      Step([&] {
        ASUns8 base = 0;
        PDOCG* on = nullptr;
        PDOCG* off = nullptr;
        engine::PDModel::OCConfigGetOCGStates(config, &base, &on, &off);
        EngineMemoryGuard onGuard(on);
        EngineMemoryGuard offGuard(off);
      });
    }
    if (ocValues_.empty()) return;
    Step([&] {
      EngineGuard<PDOCContext> context([](PDOCContext c) { engine::release::PDModel::OCContextFree(c); },
                                       engine::PDModel::OCContextNew(doc_));
      for (std::size_t i = 0; i < ocValues_.size() && i < 200; ++i) {
        Step([&] { engine::PDModel::OCContextIsVisible(context.Get(), ocValues_[i]); });
        Step([&] {
          const PDOCMD md = engine::PDModel::OCMDFromCosObj(ocValues_[i]);
          if (md == nullptr) return;
          EngineMemoryGuard groups(engine::PDModel::OCMDGetOCGs(md));
          engine::PDModel::OCMDGetVisPolicy(md);
          CosObj expression{};
          engine::PDModel::OCMDGetVisExpr(md, &expression);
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
  std::vector<CosObj> ocValues_;
};

}  // namespace kestrel::test
