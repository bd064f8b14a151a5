// The factory callbacks of the classes this binding wraps, one registration
// export each. Classes it does not wrap stay unregistered; the library frees
// an object it cannot hand over.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static partial class KestrelPINVOKE
    {
        [DllImport(Library, EntryPoint = "SWIGRegisterLibraryObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterLibraryObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterLogParamsObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterLogParamsObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterDocumentObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterDocumentObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterPageObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterPageObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterProgressMonitorObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterProgressMonitorObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterCancelProcObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterCancelProcObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterPDFObjectObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterPDFObjectObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterPDFArrayObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterPDFArrayObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterPDFBooleanObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterPDFBooleanObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterPDFDictObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterPDFDictObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterPDFIntegerObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterPDFIntegerObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterPDFNameObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterPDFNameObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterPDFRealObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterPDFRealObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterPDFStreamObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterPDFStreamObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterPDFStringObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterPDFStringObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterMatrixObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterMatrixObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterPointObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterPointObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterQuadObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterQuadObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterRectObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterRectObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
        [DllImport(Library, EntryPoint = "SWIGRegisterBookmarkObjectFactoryCallback_Kestrel")]
        internal static extern void SWIGRegisterBookmarkObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);
    }

    internal static class Factories
    {
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate libraryFactory =
            Handover.Callback("Library", (p, o) => new Library(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate logParamsFactory =
            Handover.Callback("LogParams", (p, o) => new LogParams(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate documentFactory =
            Handover.Callback("Document", (p, o) => new Document(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate pageFactory =
            Handover.Callback("Page", (p, o) => new Page(p, o));
        // A director's proxy is made by its constructor, which connects the
        // overrides; the callback's proxy only carries the new object there.
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate progressMonitorFactory =
            Handover.Callback("ProgressMonitor", (p, o) => new ProgressMonitor(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate cancelProcFactory =
            Handover.Callback("CancelProc", (p, o) => new CancelProc(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate pDFObjectFactory =
            Handover.Callback("PDFObject", (p, o) => new PDFObject(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate pDFArrayFactory =
            Handover.Callback("PDFArray", (p, o) => new PDFArray(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate pDFBooleanFactory =
            Handover.Callback("PDFBoolean", (p, o) => new PDFBoolean(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate pDFDictFactory =
            Handover.Callback("PDFDict", (p, o) => new PDFDict(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate pDFIntegerFactory =
            Handover.Callback("PDFInteger", (p, o) => new PDFInteger(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate pDFNameFactory =
            Handover.Callback("PDFName", (p, o) => new PDFName(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate pDFRealFactory =
            Handover.Callback("PDFReal", (p, o) => new PDFReal(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate pDFStreamFactory =
            Handover.Callback("PDFStream", (p, o) => new PDFStream(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate pDFStringFactory =
            Handover.Callback("PDFString", (p, o) => new PDFString(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate matrixFactory =
            Handover.Callback("Matrix", (p, o) => new Matrix(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate pointFactory =
            Handover.Callback("Point", (p, o) => new Point(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate quadFactory =
            Handover.Callback("Quad", (p, o) => new Quad(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate rectFactory =
            Handover.Callback("Rect", (p, o) => new Rect(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate bookmarkFactory =
            Handover.Callback("Bookmark", (p, o) => new Bookmark(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate pageRangeFactory =
            Handover.Callback("PageRange", (p, o) => new PageRange(p, o));
        private static readonly KestrelPINVOKE.ObjectFactoryDelegate watermarkParamsFactory =
            Handover.Callback("WatermarkParams", (p, o) => new WatermarkParams(p, o));

        internal static void Register()
        {
            KestrelPINVOKE.SWIGRegisterLibraryObjectFactoryCallback_Kestrel(libraryFactory);
            KestrelPINVOKE.SWIGRegisterLogParamsObjectFactoryCallback_Kestrel(logParamsFactory);
            KestrelPINVOKE.SWIGRegisterDocumentObjectFactoryCallback_Kestrel(documentFactory);
            KestrelPINVOKE.SWIGRegisterPageObjectFactoryCallback_Kestrel(pageFactory);
            KestrelPINVOKE.SWIGRegisterProgressMonitorObjectFactoryCallback_Kestrel(progressMonitorFactory);
            KestrelPINVOKE.SWIGRegisterCancelProcObjectFactoryCallback_Kestrel(cancelProcFactory);
            KestrelPINVOKE.SWIGRegisterPDFObjectObjectFactoryCallback_Kestrel(pDFObjectFactory);
            KestrelPINVOKE.SWIGRegisterPDFArrayObjectFactoryCallback_Kestrel(pDFArrayFactory);
            KestrelPINVOKE.SWIGRegisterPDFBooleanObjectFactoryCallback_Kestrel(pDFBooleanFactory);
            KestrelPINVOKE.SWIGRegisterPDFDictObjectFactoryCallback_Kestrel(pDFDictFactory);
            KestrelPINVOKE.SWIGRegisterPDFIntegerObjectFactoryCallback_Kestrel(pDFIntegerFactory);
            KestrelPINVOKE.SWIGRegisterPDFNameObjectFactoryCallback_Kestrel(pDFNameFactory);
            KestrelPINVOKE.SWIGRegisterPDFRealObjectFactoryCallback_Kestrel(pDFRealFactory);
            KestrelPINVOKE.SWIGRegisterPDFStreamObjectFactoryCallback_Kestrel(pDFStreamFactory);
            KestrelPINVOKE.SWIGRegisterPDFStringObjectFactoryCallback_Kestrel(pDFStringFactory);
            KestrelPINVOKE.SWIGRegisterMatrixObjectFactoryCallback_Kestrel(matrixFactory);
            KestrelPINVOKE.SWIGRegisterPointObjectFactoryCallback_Kestrel(pointFactory);
            KestrelPINVOKE.SWIGRegisterQuadObjectFactoryCallback_Kestrel(quadFactory);
            KestrelPINVOKE.SWIGRegisterRectObjectFactoryCallback_Kestrel(rectFactory);
            KestrelPINVOKE.SWIGRegisterBookmarkObjectFactoryCallback_Kestrel(bookmarkFactory);
            KestrelPINVOKE.SWIGRegisterPageRangeObjectFactoryCallback_Kestrel(pageRangeFactory);
            KestrelPINVOKE.SWIGRegisterWatermarkParamsObjectFactoryCallback_Kestrel(watermarkParamsFactory);
        }
    }
}
