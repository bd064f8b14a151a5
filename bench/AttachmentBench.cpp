// A 50 MB file attached to a one-page document and saved in full, then
// extracted from the saved file: through the document object, and through
// qpdf's embedded-file helpers doing the same.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "model/binding/Library.h"
#include "model/documents/Attachments.h"
#include "model/documents/Document.h"
#include "model/framework/Strings.h"

namespace {

// 50u << 20 is 52,428,800 bytes. The benchmarks multiply it by the iteration count, so every rate
// is in payload bytes, whatever the size of the PDF.
constexpr std::size_t kBytes = 50u << 20;

// The same name gives the same path on each call and in later runs, so files left in the folder
// are overwritten. /tmp stands in when TMPDIR is unset.
std::string Temp(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/bench-attach-" + name;
}

// The whole file is held in memory. One that can't be opened gives an empty string, with no error
// raised.
std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Half random bytes, half text: compressible as real files are, in part.
const std::string& Payload() {
  // The lambda runs on the first call alone; later calls return the stored path without touching
  // the file.
  static const std::string file = [] {
    const std::string path = Temp("payload.bin");
    std::string bytes(kBytes, '\0');
    // A fixed seed gives the same bytes in each run, so timings compare like with like.
    std::mt19937 random(50);
    for (std::size_t i = 0; i < kBytes; ++i) {
      // Blocks of 4096 bytes alternate: bytes 0 to 4095 are random, 4096 to 8191 run through the
      // alphabet, beginning at 'o' since 4096 % 26 is 14. The 12,800 blocks split evenly.
      bytes[i] = (i / 4096) % 2 == 0 ? static_cast<char>(random()) : static_cast<char>('a' + i % 26);
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }();
  return file;
}

const std::string& Host() {
  static const std::string file = [] {
    const std::string path = Temp("host.pdf");
    QPDF pdf;
    pdf.emptyPDF();
    // The false means the page goes after the existing ones, not before; here it is the document's
    // only page.
    QPDFPageDocumentHelper(pdf).addPage(
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>")), false);
    QPDFWriter(pdf, path.c_str()).write();
    return path;
  }();
  return file;
}

std::u16string Wide(const std::string& text) { return kestrel::framework::UTF8ToUTF16(text); }

void ModelAttach(benchmark::State& state) {
  kestrel::CLibrary library;
  const std::string out = Temp("model.pdf");
  // Called for its side effect: the payload is generated here, outside the timed loop.
  Payload();
  for (auto _ : state) {
    kestrel::CDocument document(Wide(Host()));
    kestrel::CFileAttachment attachment(document, Wide(Payload()));
    document.Save(1, Wide(out));
    // Closing is inside the loop, so its cost counts toward the iteration.
    document.Close();
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations() * kBytes));
}
BENCHMARK(ModelAttach)->Unit(benchmark::kMillisecond)->Iterations(3);

void ModelExtract(benchmark::State& state) {
  kestrel::CLibrary library;
  const std::string saved = Temp("model.pdf");
  {
    // Makes its own saved file before timing, so this benchmark also works when a filter leaves
    // ModelAttach out.
    kestrel::CDocument document(Wide(Host()));
    kestrel::CFileAttachment attachment(document, Wide(Payload()));
    document.Save(1, Wide(saved));
    document.Close();
  }
  for (auto _ : state) {
    kestrel::CDocument document(Wide(saved));
    // The host page has no attachments of its own, so the first entry is the payload.
    document.GetAttachments().at(0)->SaveToFile(Wide(Temp("model-out.bin")));
    document.Close();
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations() * kBytes));
}
BENCHMARK(ModelExtract)->Unit(benchmark::kMillisecond)->Iterations(3);

void QpdfAttach(benchmark::State& state) {
  const std::string out = Temp("qpdf.pdf");
  Payload();
  for (auto _ : state) {
    QPDF pdf;
    pdf.processFile(Host().c_str());
    // The payload is read from disk in every iteration, since the model's side is given only a
    // path and has the same file to take in.
    auto stream = QPDFEFStreamObjectHelper::createEFStream(pdf, ReadAll(Payload()));
    auto fileSpec = QPDFFileSpecObjectHelper::createFileSpec(pdf, "payload.bin", stream);
    // The name given here is the key that QpdfExtract looks up; the two must match.
    QPDFEmbeddedFileDocumentHelper(pdf).replaceEmbeddedFile("payload.bin", fileSpec);
    QPDFWriter(pdf, out.c_str()).write();
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations() * kBytes));
}
BENCHMARK(QpdfAttach)->Unit(benchmark::kMillisecond)->Iterations(3);

void QpdfExtract(benchmark::State& state) {
  const std::string saved = Temp("qpdf.pdf");
  {
    QPDF pdf;
    pdf.processFile(Host().c_str());
    auto stream = QPDFEFStreamObjectHelper::createEFStream(pdf, ReadAll(Payload()));
    auto fileSpec = QPDFFileSpecObjectHelper::createFileSpec(pdf, "payload.bin", stream);
    QPDFEmbeddedFileDocumentHelper(pdf).replaceEmbeddedFile("payload.bin", fileSpec);
    QPDFWriter(pdf, saved.c_str()).write();
  }
  for (auto _ : state) {
    QPDF pdf;
    pdf.processFile(saved.c_str());
    // getStreamData decodes the whole stream into one buffer, which is then written out below, so
    // memory holds all 50 MB at once.
    auto data = QPDFEmbeddedFileDocumentHelper(pdf)
                    .getEmbeddedFile("payload.bin")
                    ->getEmbeddedFileStream()
                    .getStreamData(qpdf_dl_all);
    std::ofstream(Temp("qpdf-out.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(data->getBuffer()), static_cast<std::streamsize>(data->getSize()));
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations() * kBytes));
}
BENCHMARK(QpdfExtract)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
