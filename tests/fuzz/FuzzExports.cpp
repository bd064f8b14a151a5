// Random sequences of export calls on a document, as a .NET program could
// make them: the first byte picks the document, each later one a call whose
// arguments come from the bytes after it. Pages, objects and trees the
// calls hand over are kept and used by later calls, also after what they
// belong to was deleted, disposed or closed. Each call must end with a
// result or exactly one pending exception.
#include <array>
#include <map>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/include/KestrelErrors.h"
#include "model/documents/DocumentLabelsExports.h"
#include "model/documents/DocumentPropertiesExports.h"
#include "model/documents/PageExports.h"
#include "model/interop/GeometryExports.h"
#include "model/objects/NameTreeExports.h"
#include "model/objects/PDFContainerExports.h"
#include "model/objects/PDFObjectExports.h"
#include "model/objects/PDFScalarExports.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/support/TestPdfs.h"

namespace {

using host::Bstr;
using kestrel::interop::FactoryClass;
namespace fuzz = kestrel::fuzz;

// Hands out the fuzzer's bytes in order as numbers and text. Running out is no error: reads past
// the end give zeros, so a call that starts near the end of the input still gets a full set of
// arguments.
class Input {
 public:
  // Keeps the pointer without copying, so the bytes must outlive this object.
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Small numbers mostly, with the edges now and then.
  int Int() {
    const std::uint8_t b = Byte();
    // The top two bits choose the kind of number. 0xC2 gives 0x7FFFFFFF, an edge; 0x80 to 0xBF
    // take a second byte as signed and multiply it by 37, from -4736 to 4699; the rest keep their
    // low six bits, so 0x45 gives 5.
    switch (b & 0xC0) {
      case 0xC0:
        return std::array{-1, 0, 0x7FFFFFFF, static_cast<int>(0x80000000u)}[b & 3];
      case 0x80:
        return static_cast<std::int8_t>(Byte()) * 37;
      default:
        return b & 0x3F;
    }
  }
  std::u16string Text() {
    static const std::array<const char16_t*, 12> texts = {
        u"", u"Title", u"Author", u"Keywords", u"Dests", u"EmbeddedFiles", u"A\u00e9\u4e2d", u"x:y",
        u"http://purl.org/dc/elements/1.1/", u"http://ns.adobe.com/pdf/1.3/", u"<bad", u"1"};
    const std::uint8_t b = Byte();
    // The 240 values below 0xF0 fall evenly on the twelve texts: 0x0D is 13, and 13 % 12 picks
    // "Title". From 0xF0 up the low four bits are a count of raw units, so 0xF3 reads six more
    // bytes and 0xF0 gives an empty text.
    if (b < 0xF0) return texts[b % texts.size()];
    std::u16string text;  // a few raw units, lone surrogates included
    for (int n = b & 0x0F; n > 0; --n) text.push_back(static_cast<char16_t>(Byte() << 8 | Byte()));
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// What the calls handed over, by kind.
struct Pool {
  // Raw pointers that are added to and not taken out during a run. An entry therefore stays
  // pickable after its object was destroyed or its document closed, which is how later calls come
  // to use stale ones.
  std::vector<kestrel::CPage*> pages;
  // Holds the dictionaries and arrays a second time, as their base type, so calls that take any
  // object can draw them too.
  std::vector<kestrel::CPDFObject*> objects;
  std::vector<kestrel::CPDFDict*> dicts;
  std::vector<kestrel::CPDFArray*> arrays;
  std::vector<kestrel::CNameTree*> trees;

  template <class T>
  static T* Pick(std::vector<T*>& list, Input& in) {
    // An empty list uses up no input byte, so how the following bytes are read depends on what
    // earlier calls handed over.
    if (list.empty()) return nullptr;
    const std::uint8_t b = in.Byte();
    // The remainder keeps the index inside the list: byte 7 with three entries picks entry 1.
    return b == 0xFF ? nullptr : list[b % list.size()];  // null now and then, as a careless caller passes
  }
};

// Empties the host's queue of new proxies into the pool. Run calls it after each round, so a proxy
// found in the queue during a call was made in that same round.
void Keep(Pool& pool) {
  while (!host::Proxies().empty()) {
    // Copied before KeepNext takes the proxy off the queue, because the switch still needs its
    // class and pointer.
    const host::Proxy p = host::Proxies().front();
    host::KeepNext();
    switch (p.cls) {
      case FactoryClass::Page:
        pool.pages.push_back(static_cast<kestrel::CPage*>(p.object));
        break;
      case FactoryClass::PDFDict:
        pool.dicts.push_back(static_cast<kestrel::CPDFDict*>(p.object));
        pool.objects.push_back(CSharp_PDFDictUpcast(static_cast<kestrel::CPDFDict*>(p.object)));
        break;
      case FactoryClass::PDFArray:
        pool.arrays.push_back(static_cast<kestrel::CPDFArray*>(p.object));
        pool.objects.push_back(CSharp_PDFArrayUpcast(static_cast<kestrel::CPDFArray*>(p.object)));
        break;
// The one name supplies the case label, the upcast export and the class: PDFName becomes
// FactoryClass::PDFName, CSharp_PDFNameUpcast and kestrel::CPDFName. A further scalar kind needs
// one more line below.
#define KESTREL_FUZZ_KEEP_SCALAR(Net)                                                     \
  case FactoryClass::Net:                                                                 \
    pool.objects.push_back(CSharp_##Net##Upcast(static_cast<kestrel::C##Net*>(p.object))); \
    break;
        KESTREL_FUZZ_KEEP_SCALAR(PDFBoolean)
        KESTREL_FUZZ_KEEP_SCALAR(PDFInteger)
        KESTREL_FUZZ_KEEP_SCALAR(PDFName)
        KESTREL_FUZZ_KEEP_SCALAR(PDFReal)
        KESTREL_FUZZ_KEEP_SCALAR(PDFStream)
        KESTREL_FUZZ_KEEP_SCALAR(PDFString)
#undef KESTREL_FUZZ_KEEP_SCALAR
      case FactoryClass::NameTree:
        pool.trees.push_back(static_cast<kestrel::CNameTree*>(p.object));
        break;
      // Other kinds leave the queue without entering a pool, so the loop still comes to its end.
      default:
        break;
    }
  }
}

void Free(win::BSTR text) { host::TakeBstr(text); }

// The made files a run can start from. The entry point asks for 1 or 2 only; for 0 it creates a
// new document through the exports instead.
std::string SeedDocument(int which) {
  switch (which) {
    // Three pages that inherit their MediaBox and differ in rotation, crop box and contents. The
    // labels come out as i, ii and A-: the second range has a prefix but no number style, so its
    // /St 3 does not show.
    case 1:
      return testpdf::Assemble({"<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >> 2 << /P (A-) /St 3 >>] >> "
                                "/Names << /Dests << /Names [(one) [3 0 R /Fit]] >> >> >>",
                                "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 612 792] >>",
                                "<< /Type /Page /Parent 2 0 R /Rotate 90 >>",
                                "<< /Type /Page /Parent 2 0 R /CropBox [10 10 100 100] >>",
                                "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
                                "<< /Length 8 >>\nstream\n0 0 m S\n\nendstream"},
                               " /Size {size} /Info << /Title (Seed) >>");
    // One page and an XMP packet without properties, so the metadata calls start from a packet
    // that is already there.
    case 2:
      return testpdf::Assemble({"<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>",
                                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                                "<< /Type /Metadata /Subtype /XML /Length 95 >>\nstream\n"
                                "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-"
                                "rdf-syntax-ns#'/></x:xmpmeta>\nendstream"});
    default:
      return {};
  }
}

// Whether the document's metadata reads (it may be closed: then the
// question does not arise).
bool Readable(kestrel::CDocument* doc) {
  const Bstr ns(u"http://purl.org/dc/elements/1.1/");
  const Bstr name(u"title");
  Free(CSharp_Document_GetXMPMetadataProperty(doc, ns, name));
  // Taken straight from the host because the error code is needed here, and fuzz::Pending returns
  // only a count. Taking it also leaves nothing pending for the next export.
  const auto pending = host::TakePending();
  // Only the bad XMP error counts as unreadable; another error, such as one for a closed document,
  // passes as readable.
  return pending.empty() || pending[0].code != kestrel::kErrBadXMP;
}

// The last answer of Readable for each document of the run. A document not seen yet reads as
// false, so its first round cannot raise the fault. Run clears the map first, since a new document
// may get the address of an earlier one.
std::map<kestrel::CDocument*, bool> readable_;

void Run(kestrel::CDocument* doc, Input& in) {
  Pool pool;
  readable_.clear();
  // A second document for the calls that take two.
  CSharp_new_Document__SWIG_0();
  fuzz::Pending();
  auto* other = static_cast<kestrel::CDocument*>(host::KeepNext());
  // The input is checked for its end only between rounds, and the limit of 200 bounds the time a
  // long input can take.
  for (int calls = 0; !in.Empty() && calls < 200; ++calls) {
    // A byte whose low three bits are zero, one value in eight, aims the call at the second
    // document. The next byte picks the call: 0x01 then 0x29 is 41 % 40 = 1, GetPage on the first
    // document.
    kestrel::CDocument* target = (in.Byte() & 7) == 0 ? other : doc;
    switch (in.Byte() % 40) {
      case 0:
        CSharp_Document_NumPages_get(target);
        break;
      case 1:
        CSharp_Document_GetPage(target, in.Int());
        break;
      case 2: {
        // Multiplying by 10.0 works in double, so the edge 0x7FFFFFFF does not overflow an int
        // here.
        CSharp_new_Rect__SWIG_1(in.Int(), in.Int(), in.Int() * 10.0, in.Int() * 10.0);
        // Checked between the two exports because each may leave one exception; counted together,
        // two ordinary failures would look like a breach by one call.
        fuzz::Pending();
        auto* rect = static_cast<kestrel::CRect*>(host::KeepNext());
        CSharp_Document_CreatePage(target, in.Int(), (in.Byte() & 1) ? rect : nullptr);
        break;
      }
      case 3:
        CSharp_Document_DeletePages(target, in.Int(), in.Int());
        break;
      case 4:
        CSharp_Document_MovePage(target, in.Int(), in.Int());
        break;
      case 5:
        // The source may be the target itself, so a document can be asked to insert its own pages.
        CSharp_Document_InsertPages(target, in.Int(), (in.Byte() & 1) ? doc : other, in.Int(), in.Int(),
                                    in.Int());
        break;
      case 6:
        // Half of the flag bytes allow any number; the others give multiples of 90 from -360 to
        // 360, for example byte 6 gives 180.
        CSharp_Page_Rotation_set(Pool::Pick(pool.pages, in), (in.Byte() & 1) ? in.Int() : (in.Byte() % 9 - 4) * 90);
        break;
      case 7:
        CSharp_Page_Rotation_get(Pool::Pick(pool.pages, in));
        break;
      case 8: {
        CSharp_new_Rect__SWIG_1(in.Int(), in.Int(), in.Int(), in.Int());
        fuzz::Pending();
        auto* rect = static_cast<kestrel::CRect*>(host::KeepNext());
        CSharp_Page_CropBox_set(Pool::Pick(pool.pages, in), rect);
        break;
      }
      case 9:
        CSharp_Page_MediaBox_get(Pool::Pick(pool.pages, in));
        break;
      case 10:
        CSharp_Page_PageNumber_get(Pool::Pick(pool.pages, in));
        break;
      case 11:
        CSharp_Page_PDFDict_get(Pool::Pick(pool.pages, in));
        break;
      case 12:
        // The pages and objects handed over stay with the caller, disposed.
        CSharp_Document_DisposeChildren(target);
        break;
      case 13: {
        const Bstr key(in.Text());
        Free(CSharp_Document_GetInfo(target, key));
        break;
      }
      case 14: {
        const Bstr key(in.Text());
        const Bstr value(in.Text());
        CSharp_Document_SetInfo(target, key, value);
        break;
      }
      case 15:
        Free(CSharp_Document_XMPMetadata_get(target));
        break;
      case 16: {
        static const std::array<const char16_t*, 4> packets = {
            u"<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
            u"<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt><rdf:li "
            u"xml:lang='x-default'>T</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>",
            u"<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/>", u"<a>", u""};
        const Bstr packet((in.Byte() & 1) ? std::u16string(packets[in.Byte() % packets.size()]) : in.Text());
        CSharp_Document_XMPMetadata_set(target, packet);
        break;
      }
      case 17: {
        const Bstr ns(in.Text());
        const Bstr name(in.Text());
        Free(CSharp_Document_GetXMPMetadataProperty(target, ns, name));
        break;
      }
      case 18: {
        const Bstr ns(in.Text());
        const Bstr prefix(in.Text());
        const Bstr name(in.Text());
        const Bstr value(in.Text());
        CSharp_Document_SetXMPMetadataProperty(target, ns, prefix, name, value);
        break;
      }
      case 19: {
        const Bstr ns(in.Text());
        const Bstr name(in.Text());
        CSharp_Document_CountXMPMetadataArrayItems(target, ns, name);
        fuzz::Pending();
        // The index is drawn from the input and not from the count just read, so it may lie
        // outside the array.
        Free(CSharp_Document_GetXMPMetadataArrayItem(target, ns, name, in.Int()));
        break;
      }
      case 20: {
        const Bstr ns(in.Text());
        const Bstr prefix(in.Text());
        const Bstr name(in.Text());
        const Bstr value(in.Text());
        CSharp_Document_SetXMPMetadataArrayItem(target, ns, prefix, name, in.Int(), value);
        break;
      }
      case 21:
        CSharp_Document_MergeXMPKeywords(target);
        fuzz::Pending();
        Free(CSharp_Document_MergedXMPKeywords_get(target));
        break;
      case 22:
        Free(CSharp_Document_FindLabelForPageNum(target, in.Int()));
        break;
      case 23: {
        const Bstr label(in.Text());
        CSharp_Document_FindPageNumForLabel(target, label);
        break;
      }
      case 24:
        CSharp_Document_Root_get(target);
        break;
      case 25:
        CSharp_Document_FindPDFObjectByID(target, in.Int());
        break;
      case 26: {
        const Bstr name(in.Text());
        CSharp_Document_GetNameTree(target, name);
        break;
      }
      case 27: {
        const Bstr name(in.Text());
        CSharp_Document_CreateNameTree(target, name);
        break;
      }
      case 28: {
        const Bstr name(in.Text());
        CSharp_Document_RemoveNameTree(target, name);
        break;
      }
      case 29: {
        kestrel::CPDFDict* dict = Pool::Pick(pool.dicts, in);
        const Bstr key(in.Text());
        CSharp_PDFDict_Get__SWIG_1(dict, key);
        break;
      }
      case 30: {
        kestrel::CPDFDict* dict = Pool::Pick(pool.dicts, in);
        const Bstr key(in.Text());
        // The value may be the dictionary itself, since dictionaries are in both lists, or an
        // object of the other document.
        CSharp_PDFDict_Put__SWIG_1(dict, key, Pool::Pick(pool.objects, in));
        break;
      }
      case 31: {
        kestrel::CPDFDict* dict = Pool::Pick(pool.dicts, in);
        const Bstr key(in.Text());
        CSharp_PDFDict_Remove__SWIG_1(dict, key);
        break;
      }
      case 32: {
        kestrel::CPDFArray* array = Pool::Pick(pool.arrays, in);
        CSharp_PDFArray_Length_get(array);
        fuzz::Pending();
        CSharp_PDFArray_Get(array, in.Int());
        break;
      }
      case 33:
        CSharp_PDFArray_Insert(Pool::Pick(pool.arrays, in), in.Int(), Pool::Pick(pool.objects, in));
        break;
      case 34:
        Free(CSharp_PDFObject_ToString(Pool::Pick(pool.objects, in)));
        break;
      case 35:
        CSharp_PDFObject_Destroy(Pool::Pick(pool.objects, in));
        break;
      case 36:
        CSharp_PDFObject_Clone__SWIG_1(Pool::Pick(pool.objects, in), (in.Byte() & 1) ? doc : other);
        break;
      case 37:
        // All three new objects wait in the queue and enter the pool together at the end of the
        // round.
        CSharp_new_PDFInteger__SWIG_0(in.Int(), target, in.Byte() & 1);
        fuzz::Pending();
        CSharp_new_PDFDict__SWIG_0(target, in.Byte() & 1);
        fuzz::Pending();
        CSharp_new_PDFArray__SWIG_0(target, in.Byte() & 1);
        break;
      case 38: {
        kestrel::test::MemoryStream out;
        // The mask keeps bits 0 to 3 and bit 15. A small number such as 0x13 gives 3, while -37
        // gives 0x800B.
        CSharp_Document_Save__SWIG_5(target, in.Int() & 0x800F, out.stream);
        if (fuzz::Pending() == 0) {
          // What a save wrote opens again.
          fuzz::OpenedDocument saved(kestrel::test::ToText(out.data));
          if (saved.Get() == nullptr) fuzz::Fault("a save that succeeded wrote a file that does not open");
        }
        break;
      }
      case 39:
        CSharp_Document_PageMode_set(target, in.Int());
        fuzz::Pending();
        // The cast keeps the low 16 bits, so the edge 0x7FFFFFFF arrives as -1.
        CSharp_Document_MinorVersion_set(target, static_cast<std::int16_t>(in.Int()));
        break;
    }
    // Must come before Readable, which makes an export call of its own and takes whatever is
    // pending.
    const bool succeeded = fuzz::Pending() == 0;
    Keep(pool);
    // A call that succeeded leaves the metadata as readable as it found it.
    const bool readable = Readable(target);
    // Faults only on a change from readable to unreadable. After a failed call the new state is
    // simply recorded as the one to compare with next time.
    if (succeeded && readable_[target] && !readable) fuzz::Fault("a call that succeeded left the metadata unreadable");
    readable_[target] = readable;
  }
  if (other != nullptr) {
    CSharp_Document_Close(other);
    fuzz::Pending();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartLibrary();
  Input in(data, size);
  // An empty input reads as 0 here: it makes a new document, runs no calls and closes it.
  const int which = in.Byte() % 3;
  if (which == 0) {
    CSharp_new_Document__SWIG_0();
    fuzz::Pending();
    auto* doc = static_cast<kestrel::CDocument*>(host::KeepNext());
    Run(doc, in);
    if (doc != nullptr) CSharp_Document_Close(doc);
    fuzz::Pending();
    host::ReleaseProxies();
    fuzz::Pending();
  } else {
    {
      // The inner block makes the destructor close and delete the document before the proxies are
      // released below.
      fuzz::OpenedDocument doc(SeedDocument(which));
      if (doc.Get() != nullptr) Run(doc.Get(), in);
    }
    // What the calls handed over goes after its document, as .NET's
    // finalizers may free it.
    host::ReleaseProxies();
    fuzz::Pending();
  }
  return 0;
}
