// On demand: draws the first page of each PDF named (or listed, one a line,
// in a file given with @) at a resolution (-r, 72 by default) and compares
// it with pdftoppm's drawing: the mean, the far-off samples and the ink
// check of the drawing tests. The page's crop box is drawn, without its
// annotations, and pdftoppm is told to do the same (it draws the media box
// and the borders of links that have no appearance unless told). Prints one line a file and how many agree.
// KEEP=folder writes both drawings of each page that disagrees there.
#include <filesystem>
#include <iostream>
#include <unistd.h>

#include "model/interop/LibraryExports.h"
#include "tests/render/RenderSupport.h"
#include "tests/support/FileArguments.h"

using namespace rendertest;

int main(int argc, char** argv) {
  std::vector<std::string> files;
  int dpi = 72;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-r" && i + 1 < argc) {
      dpi = std::atoi(argv[++i]);
    } else {
      testpdf::AddFileArgument(arg, files);
    }
  }
  host::Install();
  CSharp_new_Library__SWIG_0();
  auto* library = static_cast<kestrel::CLibrary*>(host::TakeProxy().object);
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("kestrel-render-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  const char* keep = std::getenv("KEEP");
  int agreed = 0, inkFailed = 0;
  for (const std::string& file : files) {
    // pdftoppm writes next to the file it is given: a link in our folder.
    const std::string link = dir + "/page.pdf";
    std::filesystem::remove(link);
    std::filesystem::create_symlink(std::filesystem::absolute(file), link);
    Agreement agreement;
    {
      Document doc = Open(file);
      if (doc != nullptr) agreement = Compare(Draw(doc.get(), dpi), Pdftoppm(link, dpi, false, "-hide-annotations -cropbox"));
      if (doc != nullptr && !agreement.Holds() && keep != nullptr) {
        const std::string stem = std::string(keep) + "/" + std::filesystem::path(file).stem().string() + std::to_string(dpi);
        WritePnm(Draw(doc.get(), dpi), stem + "-ours.ppm");
        WritePnm(Pdftoppm(link, dpi, false, "-hide-annotations -cropbox"), stem + "-theirs.ppm");
      }
    }
    std::string why;
    for (const host::Pending& p : host::TakePending()) why += "; " + p.message;
    agreed += agreement.Holds();
    inkFailed += agreement.sameSize && agreement.inkOff >= 0.05;
    std::cout << (agreement.Holds() ? "pass " : "FAIL ") << file << "  " << agreement << why << std::endl;
  }
  std::cout << agreed << " of " << files.size() << " first pages agree at " << dpi << " dpi; " << inkFailed
            << " fail the ink check" << std::endl;
  host::ReleaseProxies();
  CSharp_delete_Library(library);
  std::filesystem::remove_all(dir);
  return 0;
}
