// Where links and bookmarks lead: view destinations (a page and how to
// fit it) and actions (go-to actions, and the others by their subtype).
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static partial class KestrelPINVOKE
    {
        [DllImport(Library, EntryPoint = "CSharp_new_ViewDestination")]
        internal static extern int new_ViewDestination(HandleRef document, int page, [MarshalAs(UnmanagedType.BStr)] string fit,
                                                       HandleRef rect, double zoom);
        [DllImport(Library, EntryPoint = "CSharp_ViewDestination_ToString")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string ViewDestination_ToString(HandleRef self);

        [DllImport(Library, EntryPoint = "CSharp_new_Action")]
        internal static extern int new_Action(HandleRef document, [MarshalAs(UnmanagedType.BStr)] string subtype);
        [DllImport(Library, EntryPoint = "CSharp_Action_Subtype_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Action_Subtype_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Action_ToString")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Action_ToString(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_new_GoToAction")]
        internal static extern int new_GoToAction(HandleRef destination);

        [DllImport(Library, EntryPoint = "CSharp_Bookmark_CreateNewChild__SWIG_0")]
        internal static extern int Bookmark_CreateNewChild__SWIG_0(HandleRef self, HandleRef page, [MarshalAs(UnmanagedType.BStr)] string title);
        [DllImport(Library, EntryPoint = "CSharp_Bookmark_ViewDestination_get")]
        internal static extern int Bookmark_ViewDestination_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Bookmark_Action_get")]
        internal static extern int Bookmark_Action_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Bookmark_Action_set")]
        internal static extern void Bookmark_Action_set(HandleRef self, HandleRef action);
    }

    public partial class ViewDestination
    {
        /// <summary>A page of the document (0-based) shown as fit says ("XYZ", "Fit", "FitH", ...), with the rectangle and zoom that fit uses.</summary>
        public ViewDestination(Document document, int page, string fit, Rect rect, double zoom)
            : this(Handover.Construct(KestrelPINVOKE.new_ViewDestination(getCPtr(document), page, fit, getCPtr(rect), zoom),
                                      "ViewDestination")) { }


        /// <summary>The object as text.</summary>
        public override string ToString() { return Native.Checked(KestrelPINVOKE.ViewDestination_ToString(CPtr)); }
    }

    public partial class Action
    {
        /// <summary>An action of the subtype ("GoTo", "URI", "Launch", ...).</summary>
        public Action(Document document, string subtype)
            : this(Handover.Construct(KestrelPINVOKE.new_Action(getCPtr(document), subtype), "Action")) { }

        /// <summary>Gets the subtype.</summary>
        public string Subtype { get { return Native.Checked(KestrelPINVOKE.Action_Subtype_get(CPtr)); } }

        /// <summary>The object as text.</summary>
        public override string ToString() { return Native.Checked(KestrelPINVOKE.Action_ToString(CPtr)); }
    }

    public partial class GoToAction
    {
        /// <summary>A new GoToAction, owned by its proxy.</summary>
        public GoToAction(ViewDestination destination)
            : this(Handover.Construct(KestrelPINVOKE.new_GoToAction(getCPtr(destination)), "GoToAction")) { }
    }

    public partial class Bookmark
    {
        /// <summary>A new last child that shows the page.</summary>
        public Bookmark CreateNewChild(Page page, string title)
        {
            return Handover.Take<Bookmark>(KestrelPINVOKE.Bookmark_CreateNewChild__SWIG_0(CPtr, getCPtr(page), title));
        }

        /// <summary>Where the item leads: its destination, or its go-to action's; null when neither.</summary>
        public ViewDestination ViewDestination
        {
            get { return Handover.Take<ViewDestination>(KestrelPINVOKE.Bookmark_ViewDestination_get(CPtr)); }
        }

        /// <summary>Gets or sets the action.</summary>
        public Action Action
        {
            get { return Handover.Take<Action>(KestrelPINVOKE.Bookmark_Action_get(CPtr)); }
            set { KestrelPINVOKE.Bookmark_Action_set(CPtr, getCPtr(value)); PendingException.ThrowIfPending(); }
        }
    }
}
