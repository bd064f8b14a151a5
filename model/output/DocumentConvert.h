// Conversions through the engine's extensions: PDF/A and PDF/X copies of a
// document, XPS files made documents, and transparency flattening. The
// document's conversion members forward here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/include/KestrelTypes.h"
#include "model/output/ConvertParams.h"

namespace kestrel {

class CDocument;

// A new PDF/A or PDF/X document of the source (null when the extension
// made none), carrying the save flags and version to save it with.
std::unique_ptr<CDocument> ConvertToPDFA(const CDocument& source, std::int32_t type, const CPDFAConvertParams& params);
std::unique_ptr<CDocument> ConvertToPDFX(const CDocument& source, std::int32_t type, const CPDFXConvertParams& params);
// A new engine document (one reference) of the XPS file.
PDDoc ConvertXPSToPDF(const std::u16string& path, CXPSConvertParams params);
// Flattens the transparency of pages first to last (-2: the last page);
// the number the flattener answers.
std::int32_t FlattenDocumentTransparency(const CDocument& document, const CFlattenTransparencyParams& params,
                                         std::int32_t first, std::int32_t last);

}  // namespace kestrel
