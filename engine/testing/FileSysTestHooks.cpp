/*
 * Passes file system counters and a disk write fault on to tests, and copies a PDF through the
 * engine's own file layer, with qpdf reading from one ASFile and writing to another.
 */
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "engine/cos/Deflate.h"
#include "engine/files/FileSysQpdf.h"
#include "engine/files/ReadStreams.h"
#include "engine/testing/KestrelFileSysTestHooks.h"

namespace kestrel::test {

long LiveFiles() { return engine::files::LiveFileCount(); }

long LiveReadStreams() { return engine::streams::LiveStreamCount(); }

void FailDiskWritesAfter(long long bytes) { engine::files::FailDiskWritesAfter(bytes); }

int CopyPdf(ASFileSys inFs, ASPathName in, ASFileSys outFs, ASPathName out) {
  using namespace engine;
  return files::Guard([&] {
    ASFile source = files::Open(inFs, in, kFileRead);
    files::Closer closeSource(source);
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // Qpdf fetches objects from the source as it needs them, so source must stay open until the
    // writer is done. The target is opened only after this, so input that cannot be parsed leaves
    // it untouched.
    pdf.processInputSource(std::make_shared<FileInputSource>(source, "input"));
    const int pages = static_cast<int>(pdf.getAllPages().size());

    ASFile target = files::Open(outFs, out, kFileWrite | kFileCreate);
    files::Closer closeTarget(target);
    FilePipeline pipeline(target);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&pipeline);
    const cos::SharedFlateLevel level;
    writer.write();
    closeTarget.Close();
    return pages;
  });
}

}  // namespace kestrel::test
