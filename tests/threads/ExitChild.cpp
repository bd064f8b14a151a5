// A program that ends with documents still open, as a .NET program that
// disposes nothing may: it must exit cleanly, whatever the engine still
// holds.
//
//   exit_child update FILE        updates FILE in place and exits with it open
//   exit_child two FILE1 FILE2    opens both, closes the first, exits
#include <cstring>
#include <string>

#include "model/documents/DocumentExports.h"
#include "model/framework/Strings.h"
#include "model/interop/LibraryExports.h"
#include "tests/host/Host.h"

namespace {

// What .NET would still hold at its end, never given back: kept where the
// leak checker sees it still referenced, as a runtime's own heap would.
void* g_held[4];
int g_heldCount = 0;

void* Hold(void* object) {
  if (object != nullptr && g_heldCount < 4) g_held[g_heldCount++] = object;
  return object;
}

void* Open(const std::string& file) {
  const host::Bstr path(kestrel::framework::UTF8ToUTF16(file));
  CSharp_new_Document__SWIG_1(path);
  return Hold(host::KeepNext());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  host::Install();
  CSharp_new_Library__SWIG_0();
  if (Hold(host::KeepNext()) == nullptr) return 3;
  const std::string mode = argv[1];
  if (mode == "update") {
    auto* doc = static_cast<kestrel::CDocument*>(Open(argv[2]));
    if (doc == nullptr) return 4;
    const host::Bstr title(u"updated");
    CSharp_Document_Title_set(doc, title);
    const host::Bstr path(kestrel::framework::UTF8ToUTF16(argv[2]));
    CSharp_Document_Save__SWIG_0(doc, 0, path);  // an update appended to the file
  } else if (mode == "two" && argc >= 4) {
    auto* first = static_cast<kestrel::CDocument*>(Open(argv[2]));
    auto* second = static_cast<kestrel::CDocument*>(Open(argv[3]));
    if (first == nullptr || second == nullptr) return 4;
    CSharp_Document_Close(first);
  } else {
    return 64;
  }
  return host::TakePending().empty() ? 0 : 5;
}
