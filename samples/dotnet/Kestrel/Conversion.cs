// PDF/A and PDF/X copies of a document: the library makes the copy and
// leaves on it the save flags and version to save it with; these wrappers
// hand both back at once.
using System;

namespace Kestrel
{
    /// <summary>The PDF/A conformance a copy is made for.</summary>
    public enum PDFAType
    {
        /// <summary>PDF/A-1b</summary>
        PDFA1b = 1,
        /// <summary>PDF/A-2b</summary>
        PDFA2b = 2,
        /// <summary>PDF/A-2u</summary>
        PDFA2u = 3,
        /// <summary>PDF/A-3b</summary>
        PDFA3b = 4,
    }

    /// <summary>The PDF/X conformance a copy is made for.</summary>
    public enum PDFXType
    {
        /// <summary>PDF/X-1a</summary>
        PDFX1a = 1,
        /// <summary>PDF/X-3</summary>
        PDFX3 = 2,
        /// <summary>PDF/X-4</summary>
        PDFX4 = 3,
    }

    public partial class Document
    {
        /// <summary>A new PDF/A copy of the document, owned by the caller, or null when none
        /// could be made; saveFlags are the flags to save the copy with.</summary>
        public Document CloneAsPDFADocument(PDFAType type, PDFAConvertParams parameters, out SaveFlags saveFlags)
        {
            Document copy = CloneAsPDFADocumentInternal((int)type, parameters);
            saveFlags = copy == null ? SaveFlags.Full : (SaveFlags)copy.RetrieveCloneAsPDFADocumentSaveFlags();
            return copy;
        }

        /// <summary>A new PDF/X copy of the document, owned by the caller, or null when none
        /// could be made; saveFlags are the flags to save the copy with.</summary>
        public Document CloneAsPDFXDocument(PDFXType type, PDFXConvertParams parameters, out SaveFlags saveFlags)
        {
            Document copy = CloneAsPDFXDocumentInternal((int)type, parameters);
            saveFlags = copy == null ? SaveFlags.Full : (SaveFlags)copy.RetrieveCloneAsPDFXDocumentSaveFlags();
            return copy;
        }
    }
}

namespace Kestrel
{
    public partial class PDFOptimizer
    {
        /// <summary>Writes the optimized document into a .NET stream (which must seek and stays
        /// the caller's); the document itself is not changed.</summary>
        public void Optimize(Document document, System.IO.Stream stream, ProgressMonitor progress = null, CancelProc cancel = null)
        {
            using (var file = new DotNetStreamFile(stream))
                Optimize(document, file, progress, cancel);
        }
    }
}
