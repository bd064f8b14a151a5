// Bookmarks: the items of a document's outline, and the document's root
// of them. Each getter that leads to another item hands over a new proxy,
// or null when there is none.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static partial class KestrelPINVOKE
    {
        [DllImport(Library, EntryPoint = "CSharp_delete_Bookmark")]
        internal static extern void delete_Bookmark(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Document_BookmarkRoot_get")]
        internal static extern int Document_BookmarkRoot_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Document_FindBookmark__SWIG_0")]
        internal static extern int Document_FindBookmark__SWIG_0(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string title, int depth);
        [DllImport(Library, EntryPoint = "CSharp_Bookmark_FirstChild_get")]
        internal static extern int Bookmark_FirstChild_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Bookmark_Next_get")]
        internal static extern int Bookmark_Next_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Bookmark_Parent_get")]
        internal static extern int Bookmark_Parent_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Bookmark_Title_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Bookmark_Title_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Bookmark_Title_set")]
        internal static extern void Bookmark_Title_set(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string title);
        [DllImport(Library, EntryPoint = "CSharp_Bookmark_Count_get")]
        internal static extern int Bookmark_Count_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Bookmark_Open_get")]
        internal static extern uint Bookmark_Open_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Bookmark_Open_set")]
        internal static extern void Bookmark_Open_set(HandleRef self, uint open);
        [DllImport(Library, EntryPoint = "CSharp_Bookmark_CreateNewChild__SWIG_1")]
        internal static extern int Bookmark_CreateNewChild__SWIG_1(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string title);
        [DllImport(Library, EntryPoint = "CSharp_Bookmark_AddChild")]
        internal static extern void Bookmark_AddChild(HandleRef self, HandleRef bookmark);
        [DllImport(Library, EntryPoint = "CSharp_Bookmark_Destroy")]
        internal static extern void Bookmark_Destroy(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Bookmark_ToString")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Bookmark_ToString(HandleRef self);
    }

    public partial class Document
    {
        /// <summary>The outline's root; a document without an outline has an empty one.</summary>
        public Bookmark BookmarkRoot
        {
            get { return Handover.Take<Bookmark>(KestrelPINVOKE.Document_BookmarkRoot_get(CPtr)); }
        }

        /// <summary>The first item below the root with the title (depth -1: at any depth), or null.</summary>
        public Bookmark FindBookmark(string title, int depth = -1)
        {
            return Handover.Take<Bookmark>(KestrelPINVOKE.Document_FindBookmark__SWIG_0(CPtr, title, depth));
        }
    }

    /// <summary>The library's Bookmark; Dispose frees the native object the proxy owns.</summary>
    public partial class Bookmark : NativeProxy
    {
        internal Bookmark(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_Bookmark(handle); }

        /// <summary>Gets the first child.</summary>
        public Bookmark FirstChild { get { return Handover.Take<Bookmark>(KestrelPINVOKE.Bookmark_FirstChild_get(CPtr)); } }
        /// <summary>Gets the next.</summary>
        public Bookmark Next { get { return Handover.Take<Bookmark>(KestrelPINVOKE.Bookmark_Next_get(CPtr)); } }
        /// <summary>Gets the parent.</summary>
        public Bookmark Parent { get { return Handover.Take<Bookmark>(KestrelPINVOKE.Bookmark_Parent_get(CPtr)); } }

        /// <summary>Gets or sets the title.</summary>
        public string Title
        {
            get { return Checked(KestrelPINVOKE.Bookmark_Title_get(CPtr)); }
            set { KestrelPINVOKE.Bookmark_Title_set(CPtr, value); PendingException.ThrowIfPending(); }
        }

        /// <summary>Visible descendants; negative for a closed item.</summary>
        public int Count { get { return Checked(KestrelPINVOKE.Bookmark_Count_get(CPtr)); } }

        /// <summary>Gets or sets the open.</summary>
        public bool Open
        {
            get { return Checked(KestrelPINVOKE.Bookmark_Open_get(CPtr)) != 0; }
            set { KestrelPINVOKE.Bookmark_Open_set(CPtr, value ? 1u : 0u); PendingException.ThrowIfPending(); }
        }

        /// <summary>A new last child.</summary>
        public Bookmark CreateNewChild(string title)
        {
            return Handover.Take<Bookmark>(KestrelPINVOKE.Bookmark_CreateNewChild__SWIG_1(CPtr, title));
        }

        /// <summary>Moves an item of the same document to be the last child.</summary>
        public void AddChild(Bookmark bookmark)
        {
            KestrelPINVOKE.Bookmark_AddChild(CPtr, getCPtr(bookmark));
            PendingException.ThrowIfPending();
        }

        /// <summary>The item and everything under it go from the document.</summary>
        public void Destroy()
        {
            KestrelPINVOKE.Bookmark_Destroy(CPtr);
            PendingException.ThrowIfPending();
        }

        /// <summary>The object as text.</summary>
        public override string ToString() { return Checked(KestrelPINVOKE.Bookmark_ToString(CPtr)); }

        private static T Checked<T>(T value)
        {
            PendingException.ThrowIfPending();
            return value;
        }
    }
}
