// qpdf's library rewriting a file as `qpdf --object-streams=generate
// --compression-level=9 --recompress-flate` does: the peer the optimizer's
// tests, corpus tool and benchmark measure against.
#pragma once

#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <string>

namespace testpdf {

// Raises what qpdf raises for a file it cannot read.
inline void QpdfRewrite(const std::string& in, const std::string& out) {
  // The level is the process's (as the qpdf program sets it): back to
  // zlib's default on every way out.
  struct Level {
    Level() { Pl_Flate::setCompressionLevel(9); }
    ~Level() { Pl_Flate::setCompressionLevel(-1); }
  };
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processFile(in.c_str());
  QPDFWriter writer(pdf, out.c_str());
  writer.setObjectStreamMode(qpdf_o_generate);
  writer.setRecompressFlate(true);
  const Level level;
  writer.write();
}

}  // namespace testpdf
