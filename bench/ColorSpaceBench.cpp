// Color spaces from a file: an ICC-based space made from the sRGB profile
// of a Flate stream (its header read by LittleCMS from the decoded data, and
// the engine's space with its own copy of the profile), against qpdf's
// decode of the stream and LittleCMS's own load and header read; and an
// indexed space of 256 colors read and checked, against qpdf's reading of
// the array and its table.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <lcms2.h>
#include <memory>
#include <sstream>
#include <string>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/color/ColorSpaceKinds.h"
#include "model/documents/Document.h"
#include "model/framework/Strings.h"
#include "model/objects/PDFStream.h"

namespace {

std::string Profile() {
  std::ifstream in("/usr/share/color/icc/sRGB.icc", std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Deflate(const std::string& data) {
  Pl_Buffer buffer("out");
  Pl_Flate flate("flate", &buffer, Pl_Flate::a_deflate);
  flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
  flate.finish();
  auto bytes = buffer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
}

// Written once per run into the temporary folder: the catalog's /Profile
// is the stream, /Indexed the indexed space.
const std::string& SpacesFile() {
  static const std::string file = [] {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/bench-color-spaces.pdf";
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle profile = pdf.newStream();
    profile.replaceStreamData(Deflate(Profile()), QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    pdf.getRoot().replaceKey("/Profile", profile);
    std::string table;
    for (int i = 0; i < 768; ++i) table += static_cast<char>(i * 7);
    QPDFObjectHandle lookup = pdf.newStream();
    lookup.replaceStreamData(Deflate(table), QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    pdf.getRoot().replaceKey("/Indexed", QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/Indexed"),
                                                                      QPDFObjectHandle::newName("/DeviceRGB"),
                                                                      QPDFObjectHandle::newInteger(255), lookup}));
    QPDFWriter writer(pdf, path.c_str());
    writer.setCompressStreams(false);
    writer.write();
    return path;
  }();
  return file;
}

void ModelICCBased(benchmark::State& state) {
  kestrel::CLibrary library;
  kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(SpacesFile()));
  const kestrel::CosObj root = kestrel::binding::Cos::DocGetRoot(kestrel::binding::PDModel::GetCosDoc(document.GetPDDoc()));
  const kestrel::CPDFStream stream(document, kestrel::binding::Cos::DictGetByText(root, "Profile"));
  for (auto _ : state) {
    kestrel::CICCBasedColorSpace space(stream);
    benchmark::DoNotOptimize(space.GetNumComponents());
  }
}

void LittleCMSProfileHeader(benchmark::State& state) {
  QPDF pdf;
  pdf.processFile(SpacesFile().c_str());
  QPDFObjectHandle stream = pdf.getRoot().getKey("/Profile");
  for (auto _ : state) {
    auto data = stream.getStreamData(qpdf_dl_generalized);
    cmsHPROFILE profile = cmsOpenProfileFromMem(data->getBuffer(), static_cast<cmsUInt32Number>(data->getSize()));
    benchmark::DoNotOptimize(cmsGetColorSpace(profile));
    cmsCloseProfile(profile);
  }
}

void ModelIndexed(benchmark::State& state) {
  kestrel::CLibrary library;
  kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(SpacesFile()));
  const kestrel::CosObj root = kestrel::binding::Cos::DocGetRoot(kestrel::binding::PDModel::GetCosDoc(document.GetPDDoc()));
  const kestrel::CosObj indexed = kestrel::binding::Cos::DictGetByText(root, "Indexed");
  for (auto _ : state) {
    std::unique_ptr<kestrel::CColorSpace> space(kestrel::CColorSpace::MakeFromCosObj(indexed));
    benchmark::DoNotOptimize(space->GetNumComponents());
  }
}

void QpdfIndexed(benchmark::State& state) {
  QPDF pdf;
  pdf.processFile(SpacesFile().c_str());
  QPDFObjectHandle indexed = pdf.getRoot().getKey("/Indexed");
  for (auto _ : state) {
    const long long hival = indexed.getArrayItem(2).getIntValue();
    auto table = indexed.getArrayItem(3).getStreamData(qpdf_dl_generalized);
    benchmark::DoNotOptimize(table->getSize() >= static_cast<std::size_t>(hival + 1) * 3);
  }
}

BENCHMARK(ModelICCBased);
BENCHMARK(LittleCMSProfileHeader);
BENCHMARK(ModelIndexed);
BENCHMARK(QpdfIndexed);

}  // namespace

BENCHMARK_MAIN();
