// Document: made new or opened from a file, edited, saved and closed;
// everything made under a document is disposed when it closes.
using System;
using System.IO;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace Kestrel
{
    /// <summary>How the numbers of a range of page labels are written.</summary>
    public enum PageLabelNumberStyle
    {
        /// <summary>1, 2, 3</summary>
        Decimal = 0,
        /// <summary>I, II, III</summary>
        UpperRoman = 1,
        /// <summary>i, ii, iii</summary>
        LowerRoman = 2,
        /// <summary>A to Z, then AA to ZZ</summary>
        UpperLetters = 3,
        /// <summary>a to z, then aa to zz</summary>
        LowerLetters = 4,
        /// <summary>No number: the prefix alone.</summary>
        None = 5,
    }

    // The bits of a save's flag word that this binding names; the others go
    // to the engine as given.
    /// <summary>The values of save flags.</summary>
    [Flags]
    public enum SaveFlags
    {
        /// <summary>Incremental.</summary>
        Incremental = 0x0000,
        /// <summary>Gets the full.</summary>
        Full = 0x0001,      // the whole file, to the path given; it becomes the document's file name
        /// <summary>Gets the copy.</summary>
        Copy = 0x0002,      // a copy: the document stays of the file it was read from
        /// <summary>Close after save.</summary>
        CloseAfterSave = 0x4000,
    }

    /// <summary>The operations a permission request asks about.</summary>
    public enum PermRequestOperation
    {
        /// <summary>All.</summary>
        All = 0,
        /// <summary>Open.</summary>
        Open = 1,
        /// <summary>Print.</summary>
        Print = 2,
        /// <summary>Print high.</summary>
        PrintHigh = 3,
        /// <summary>Modify.</summary>
        Modify = 4,
        /// <summary>Copy.</summary>
        Copy = 5,
        /// <summary>Accessible.</summary>
        Accessible = 6,
        /// <summary>Annotate.</summary>
        Annotate = 7,
        /// <summary>Fill form.</summary>
        FillForm = 8,
        /// <summary>Secure.</summary>
        Secure = 9,
        /// <summary>Assemble.</summary>
        Assemble = 10,
        /// <summary>Full save.</summary>
        FullSave = 11,
        /// <summary>Page content.</summary>
        PageContent = 21,
    }

    /// <summary>Encryption that Secure writes with the next save.</summary>
    public enum EncryptionType
    {
        /// <summary>Gets the default.</summary>
        Default = 0,    // the document's own, or AES with a 128-bit key
        /// <summary>Aes256 r5.</summary>
        AES256R5 = 1,
        /// <summary>Aes256 r6.</summary>
        AES256R6 = 2,
    }

    /// <summary>The library's Document; Dispose frees the native object the proxy owns.</summary>
    public partial class Document : NativeProxy
    {
        internal Document(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private Document(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A new, empty document.</summary>
        public Document() : this(Handover.Construct(KestrelPINVOKE.new_Document__SWIG_0(), "Document")) { }

        /// <summary>The PDF file at a path.</summary>
        public Document(string path) : this(Handover.Construct(KestrelPINVOKE.new_Document__SWIG_1(path), "Document")) { }

        /// <summary>The PDF file at a path, with the user or owner password, for an operation the password must allow. A refused password raises KestrelPasswordException with the engine's code for a needed password.</summary>
        public Document(string path, string password, PermRequestOperation operation = PermRequestOperation.Open,
                        bool allowRepair = true)
            : this(OpenWithPassword(path, password, operation, allowRepair)) { }

        private static Handover.Handed OpenWithPassword(string path, string password, PermRequestOperation operation,
                                                        bool allowRepair)
        {
            try
            {
                return Handover.Construct(KestrelPINVOKE.new_Document__SWIG_2(path, password, (int)operation, allowRepair ? 1 : 0),
                                          "Document");
            }
            catch (ApplicationException e)
            {
                // The library refuses the password with its own message.
                if (e.GetType() != typeof(ApplicationException) || !e.Message.EndsWith(RefusedPassword)) throw;
                throw new KestrelPasswordException(e.Message, KestrelLibraryException.NeedPasswordCode, path, null);
            }
        }

        private const string RefusedPassword = "Invalid password. Document open request denied!";

        internal override void Delete(HandleRef handle)
        {
            KestrelPINVOKE.delete_Document(handle);
            // The stream a document was opened from outlives it.
            if (source != null) source.Release();
        }

        // ---- .NET streams ----

        private DotNetStreamFile source;

        private struct Opened
        {
            internal Handover.Handed Handed;
            internal DotNetStreamFile File;
        }

        private Document(Opened opened) : this(opened.Handed)
        {
            source = opened.File;
        }

        /// <summary>The PDF document in a .NET stream, which must seek and stays the caller's;
        /// the document reads it until the document is disposed, so the stream must stay open
        /// that long. Errors as for a file; ArgumentNullException for a null stream.</summary>
        public Document(Stream stream) : this(OpenStream(stream, null, PermRequestOperation.Open, true)) { }

        /// <summary>The PDF document in a .NET stream, with the user or owner password, for an
        /// operation the password must allow; a refused password raises KestrelPasswordException.</summary>
        public Document(Stream stream, string password, PermRequestOperation operation = PermRequestOperation.Open,
                        bool allowRepair = true)
            : this(OpenStream(stream, password, operation, allowRepair)) { }

        private static Opened OpenStream(Stream stream, string password, PermRequestOperation operation, bool allowRepair)
        {
            var file = new DotNetStreamFile(stream);
            try
            {
                int made = password == null
                    ? KestrelPINVOKE.new_Document__SWIG_4(getCPtr(file))
                    : KestrelPINVOKE.new_Document__SWIG_5(getCPtr(file), password, (int)operation, allowRepair ? 1 : 0);
                file.KeptByDocument = true;
                return new Opened { Handed = Handover.Construct(made, "Document"), File = file };
            }
            catch (ApplicationException e)
            {
                file.Dispose();
                if (e.GetType() != typeof(ApplicationException) || !e.Message.EndsWith(RefusedPassword)) throw;
                throw new KestrelPasswordException(e.Message, KestrelLibraryException.NeedPasswordCode, null, null);
            }
            catch
            {
                file.Dispose();
                throw;
            }
        }

        /// <summary>Saves the document into a .NET stream (which must seek and stays the
        /// caller's), as Save to a path does.</summary>
        public void Save(SaveFlags flags, Stream stream, ProgressMonitor monitor = null, CancelProc cancel = null)
        {
            using (var file = new DotNetStreamFile(stream))
            {
                KestrelPINVOKE.Document_Save__SWIG_4(CPtr, (int)flags, getCPtr(file), getCPtr(monitor), getCPtr(cancel));
                PendingException.ThrowIfPending();
            }
        }

        /// <summary>Close.</summary>
        public void Close()
        {
            KestrelPINVOKE.Document_Close(CPtr);
            PendingException.ThrowIfPending();
        }

        // ---- saving ----

        /// <summary>Save.</summary>
        public void Save(SaveFlags flags, string path)
        {
            KestrelPINVOKE.Document_Save__SWIG_0(CPtr, (int)flags, path);
            PendingException.ThrowIfPending();
        }

        /// <summary>Save.</summary>
        public void Save(SaveFlags flags, string path, ProgressMonitor monitor, CancelProc cancel)
        {
            KestrelPINVOKE.Document_Save__SWIG_1(CPtr, (int)flags, path, getCPtr(monitor), getCPtr(cancel));
            PendingException.ThrowIfPending();
        }

        /// <summary>To the document's file name.</summary>
        public void Save(SaveFlags flags)
        {
            KestrelPINVOKE.Document_Save__SWIG_2(CPtr, (int)flags);
            PendingException.ThrowIfPending();
        }

        /// <summary>Save.</summary>
        public void Save(SaveFlags flags, ProgressMonitor monitor, CancelProc cancel)
        {
            KestrelPINVOKE.Document_Save__SWIG_3(CPtr, (int)flags, getCPtr(monitor), getCPtr(cancel));
            PendingException.ThrowIfPending();
        }

        // ---- properties ----

        /// <summary>Gets the num pages.</summary>
        public int NumPages { get { return Checked(KestrelPINVOKE.Document_NumPages_get(CPtr)); } }
        /// <summary>Gets the major version.</summary>
        public short MajorVersion { get { return Checked(KestrelPINVOKE.Document_MajorVersion_get(CPtr)); } }
        /// <summary>Gets the version string.</summary>
        public string VersionString { get { return Checked(KestrelPINVOKE.Document_VersionString_get(CPtr)); } }
        /// <summary>Null for a document that was never saved to or read from a file.</summary>
        public string FileName { get { return Checked(KestrelPINVOKE.Document_FileName_get(CPtr)); } }
        /// <summary>Gets the is modified.</summary>
        public bool IsModified { get { return Checked(KestrelPINVOKE.Document_IsModified_get(CPtr)) != 0; } }
        /// <summary>Gets the permission flags.</summary>
        public int PermissionFlags { get { return Checked(KestrelPINVOKE.Document_PermissionFlags_get(CPtr)); } }

        // ---- the information dictionary and XMP ----

        /// <summary>Gets or sets the title.</summary>
        public string Title
        {
            get { return Checked(KestrelPINVOKE.Document_Title_get(CPtr)); }
            set { KestrelPINVOKE.Document_Title_set(CPtr, value); PendingException.ThrowIfPending(); }
        }

        /// <summary>Gets or sets the author.</summary>
        public string Author
        {
            get { return Checked(KestrelPINVOKE.Document_Author_get(CPtr)); }
            set { KestrelPINVOKE.Document_Author_set(CPtr, value); PendingException.ThrowIfPending(); }
        }

        /// <summary>Gets or sets the subject.</summary>
        public string Subject
        {
            get { return Checked(KestrelPINVOKE.Document_Subject_get(CPtr)); }
            set { KestrelPINVOKE.Document_Subject_set(CPtr, value); PendingException.ThrowIfPending(); }
        }

        /// <summary>Gets or sets the keywords.</summary>
        public string Keywords
        {
            get { return Checked(KestrelPINVOKE.Document_Keywords_get(CPtr)); }
            set { KestrelPINVOKE.Document_Keywords_set(CPtr, value); PendingException.ThrowIfPending(); }
        }

        /// <summary>Gets or sets the creator.</summary>
        public string Creator
        {
            get { return Checked(KestrelPINVOKE.Document_Creator_get(CPtr)); }
            set { KestrelPINVOKE.Document_Creator_set(CPtr, value); PendingException.ThrowIfPending(); }
        }

        /// <summary>Gets or sets the producer.</summary>
        public string Producer
        {
            get { return Checked(KestrelPINVOKE.Document_Producer_get(CPtr)); }
            set { KestrelPINVOKE.Document_Producer_set(CPtr, value); PendingException.ThrowIfPending(); }
        }

        /// <summary>Any entry of the information dictionary, as text; "" when absent.</summary>
        public string GetInfo(string key) { return Checked(KestrelPINVOKE.Document_GetInfo(CPtr, key)); }

        /// <summary>Set info.</summary>
        public void SetInfo(string key, string value)
        {
            KestrelPINVOKE.Document_SetInfo(CPtr, key, value);
            PendingException.ThrowIfPending();
        }

        /// <summary>Gets the info dict.</summary>
        public PDFDict InfoDict { get { return Handover.Take<PDFDict>(KestrelPINVOKE.Document_InfoDict_get(CPtr)); } }


        // ---- security ----

        /// <summary>Passwords for the next save; null for none.</summary>
        public void Secure(int permissions, string ownerPassword, string userPassword,
                           EncryptionType type = EncryptionType.Default)
        {
            KestrelPINVOKE.Document_Secure__SWIG_1(CPtr, permissions, ownerPassword, userPassword, (int)type);
            PendingException.ThrowIfPending();
        }

        /// <summary>Unsecure.</summary>
        public void Unsecure()
        {
            KestrelPINVOKE.Document_Unsecure(CPtr);
            PendingException.ThrowIfPending();
        }

        /// <summary>Perm request.</summary>
        public bool PermRequest(PermRequestOperation operation)
        {
            return Checked(KestrelPINVOKE.Document_PermRequest__SWIG_1(CPtr, (int)operation)) != 0;
        }

        /// <summary>Perm request.</summary>
        public bool PermRequest(string password, PermRequestOperation operation)
        {
            return Checked(KestrelPINVOKE.Document_PermRequest__SWIG_0(CPtr, password, (int)operation)) != 0;
        }

        // ---- pages ----

        /// <summary>Numbered from 0.</summary>
        public Page GetPage(int index) { return Handover.Take<Page>(KestrelPINVOKE.Document_GetPage(CPtr, index)); }

        /// <summary>The pages as a read-only list, beside GetPage and NumPages: each element is a
        /// new Page proxy the caller disposes; an index outside 0..Count-1 throws
        /// ArgumentOutOfRangeException. Add, insert and delete pages through the document.</summary>
        public IReadOnlyList<Page> Pages { get { ThrowIfDisposed(); return new PageList(this); } }

        private sealed class PageList : IReadOnlyList<Page>
        {
            private readonly Document document;

            internal PageList(Document document) { this.document = document; }

            public int Count { get { return document.NumPages; } }

            public Page this[int index]
            {
                get
                {
                    if (index < 0 || index >= Count) throw new ArgumentOutOfRangeException("index");
                    return document.GetPage(index);
                }
            }

            public IEnumerator<Page> GetEnumerator()
            {
                int count = Count;
                for (int i = 0; i < count; ++i) yield return document.GetPage(i);
            }

            System.Collections.IEnumerator System.Collections.IEnumerable.GetEnumerator() { return GetEnumerator(); }
        }

        /// <summary>A new page after the page at index (-1: first; -2: last).</summary>
        public Page CreatePage(int index, Rect mediaBox)
        {
            return Handover.Take<Page>(KestrelPINVOKE.Document_CreatePage(CPtr, index, getCPtr(mediaBox)));
        }

        /// <summary>Delete pages.</summary>
        public void DeletePages(int firstPage, int lastPage)
        {
            KestrelPINVOKE.Document_DeletePages(CPtr, firstPage, lastPage);
            PendingException.ThrowIfPending();
        }

        /// <summary>Move page.</summary>
        public void MovePage(int afterPage, int page)
        {
            KestrelPINVOKE.Document_MovePage(CPtr, afterPage, page);
            PendingException.ThrowIfPending();
        }

        /// <summary>Insert pages.</summary>
        public void InsertPages(int afterPage, Document source, int sourceFirstPage, int pageCount, int flags)
        {
            KestrelPINVOKE.Document_InsertPages(CPtr, afterPage, getCPtr(source), sourceFirstPage, pageCount, flags);
            PendingException.ThrowIfPending();
        }

        private static T Checked<T>(T value)
        {
            PendingException.ThrowIfPending();
            return value;
        }
    }

    /// <summary>A page of a document; it goes with its document.</summary>
    public partial class Page : NativeProxy
    {
        internal Page(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private Page(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_Page(handle); }

        /// <summary>Boxes come back as new rectangles; null for a box the page lacks.</summary>
        public Rect MediaBox
        {
            get { return Handover.Take<Rect>(KestrelPINVOKE.Page_MediaBox_get(CPtr)); }
            set { KestrelPINVOKE.Page_MediaBox_set(CPtr, getCPtr(value)); PendingException.ThrowIfPending(); }
        }

        /// <summary>Gets or sets the crop box.</summary>
        public Rect CropBox
        {
            get { return Handover.Take<Rect>(KestrelPINVOKE.Page_CropBox_get(CPtr)); }
            set { KestrelPINVOKE.Page_CropBox_set(CPtr, getCPtr(value)); PendingException.ThrowIfPending(); }
        }


        /// <summary>In degrees, a multiple of 90.</summary>
        public int Rotation
        {
            get
            {
                int result = KestrelPINVOKE.Page_Rotation_get(CPtr);
                PendingException.ThrowIfPending();
                return result;
            }
            set { KestrelPINVOKE.Page_Rotation_set(CPtr, value); PendingException.ThrowIfPending(); }
        }

        /// <summary>Numbered from 0.</summary>
        public int PageNumber
        {
            get
            {
                int result = KestrelPINVOKE.Page_PageNumber_get(CPtr);
                PendingException.ThrowIfPending();
                return result;
            }
        }

        /// <summary>Gets the pdfdict.</summary>
        public PDFDict PDFDict { get { return Handover.Take<PDFDict>(KestrelPINVOKE.Page_PDFDict_get(CPtr)); } }
    }
}
