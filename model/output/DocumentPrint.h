// Printing a document and exporting it as PostScript: one engine print job
// with the user's settings each. The document's printing members forward
// here.
#pragma once

#include <string>

namespace kestrel {

class CDocument;
class CPrintCancelProc;
class CPrintProgressProc;
class CPrintUserParams;

// The cancel and progress objects may be null and are hooked into the
// settings for the job only. An engine failure is a KestrelLibraryError;
// an exception of a callback stops the job and is raised after it.
void ExportDocumentAsPostScript(const CDocument& document, CPrintUserParams& params, CPrintCancelProc* cancel,
                                CPrintProgressProc* progress, const std::u16string& path);
void PrintDocument(const CDocument& document, CPrintUserParams& params, CPrintCancelProc* cancel,
                   CPrintProgressProc* progress);
void PrintDocumentToFile(const CDocument& document, CPrintUserParams& params, CPrintCancelProc* cancel,
                         CPrintProgressProc* progress, const std::u16string& path);

}  // namespace kestrel
