// Annotations of pages: the page's list, the common members, and the
// kinds a .NET program makes most (squares, circles, highlights,
// underlines, links). An annotation is handed over as its own kind.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static partial class KestrelPINVOKE
    {
        [DllImport(Library, EntryPoint = "CSharp_Page_NumAnnotations_get")]
        internal static extern int Page_NumAnnotations_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Page_GetAnnotation")]
        internal static extern int Page_GetAnnotation(HandleRef self, int index);
        [DllImport(Library, EntryPoint = "CSharp_Page_RemoveAnnotation")]
        internal static extern void Page_RemoveAnnotation(HandleRef self, int index);

        [DllImport(Library, EntryPoint = "CSharp_Annotation_Subtype_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Annotation_Subtype_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Annotation_Rect_get")]
        internal static extern int Annotation_Rect_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Annotation_Rect_set")]
        internal static extern void Annotation_Rect_set(HandleRef self, HandleRef rect);
        [DllImport(Library, EntryPoint = "CSharp_Annotation_Contents_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Annotation_Contents_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Annotation_Contents_set")]
        internal static extern void Annotation_Contents_set(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string text);
        [DllImport(Library, EntryPoint = "CSharp_Annotation_Title_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Annotation_Title_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Annotation_Title_set")]
        internal static extern void Annotation_Title_set(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string text);
        [DllImport(Library, EntryPoint = "CSharp_Annotation_Color_get")]
        internal static extern int Annotation_Color_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Annotation_Color_set")]
        internal static extern void Annotation_Color_set(HandleRef self, HandleRef color);
        [DllImport(Library, EntryPoint = "CSharp_Annotation_InteriorColor_get")]
        internal static extern int Annotation_InteriorColor_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Annotation_InteriorColor_set")]
        internal static extern void Annotation_InteriorColor_set(HandleRef self, HandleRef color);
        [DllImport(Library, EntryPoint = "CSharp_Annotation_Flags_get")]
        internal static extern int Annotation_Flags_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Annotation_Flags_set")]
        internal static extern void Annotation_Flags_set(HandleRef self, int flags);
        [DllImport(Library, EntryPoint = "CSharp_Annotation_Opacity_get")]
        internal static extern double Annotation_Opacity_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Annotation_Opacity_set")]
        internal static extern void Annotation_Opacity_set(HandleRef self, double opacity);
        [DllImport(Library, EntryPoint = "CSharp_Annotation_NormalAppearance_get")]
        internal static extern int Annotation_NormalAppearance_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Annotation_NormalAppearance_set")]
        internal static extern void Annotation_NormalAppearance_set(HandleRef self, HandleRef form);
        [DllImport(Library, EntryPoint = "CSharp_Annotation_ToString")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Annotation_ToString(HandleRef self);

        [DllImport(Library, EntryPoint = "CSharp_new_SquareAnnotation__SWIG_0")]
        internal static extern int new_SquareAnnotation__SWIG_0(HandleRef page, HandleRef rect);
        [DllImport(Library, EntryPoint = "CSharp_SquareAnnotation_Width_get")]
        internal static extern double SquareAnnotation_Width_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_SquareAnnotation_Width_set")]
        internal static extern void SquareAnnotation_Width_set(HandleRef self, double width);
        [DllImport(Library, EntryPoint = "CSharp_SquareAnnotation_GenerateAppearance")]
        internal static extern int SquareAnnotation_GenerateAppearance(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_new_CircleAnnotation__SWIG_0")]
        internal static extern int new_CircleAnnotation__SWIG_0(HandleRef page, HandleRef rect);
        [DllImport(Library, EntryPoint = "CSharp_CircleAnnotation_Width_get")]
        internal static extern double CircleAnnotation_Width_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_CircleAnnotation_Width_set")]
        internal static extern void CircleAnnotation_Width_set(HandleRef self, double width);
        [DllImport(Library, EntryPoint = "CSharp_CircleAnnotation_GenerateAppearance")]
        internal static extern int CircleAnnotation_GenerateAppearance(HandleRef self);

        [DllImport(Library, EntryPoint = "CSharp_TextMarkupAnnotation_GetAnnotatedText")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string TextMarkupAnnotation_GetAnnotatedText(HandleRef self, uint lineBreaks);
        [DllImport(Library, EntryPoint = "CSharp_new_HighlightAnnotation__SWIG_0")]
        internal static extern int new_HighlightAnnotation__SWIG_0(HandleRef page, HandleRef quads);
        [DllImport(Library, EntryPoint = "CSharp_HighlightAnnotation_GenerateAppearance")]
        internal static extern int HighlightAnnotation_GenerateAppearance(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_new_UnderlineAnnotation__SWIG_0")]
        internal static extern int new_UnderlineAnnotation__SWIG_0(HandleRef page, HandleRef quads);
        [DllImport(Library, EntryPoint = "CSharp_UnderlineAnnotation_GenerateAppearance")]
        internal static extern int UnderlineAnnotation_GenerateAppearance(HandleRef self);

        [DllImport(Library, EntryPoint = "CSharp_new_LinkAnnotation__SWIG_0")]
        internal static extern int new_LinkAnnotation__SWIG_0(HandleRef page, HandleRef rect);
        [DllImport(Library, EntryPoint = "CSharp_LinkAnnotation_Destination_get")]
        internal static extern int LinkAnnotation_Destination_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_LinkAnnotation_Destination_set")]
        internal static extern void LinkAnnotation_Destination_set(HandleRef self, HandleRef destination);
        [DllImport(Library, EntryPoint = "CSharp_LinkAnnotation_Action_get")]
        internal static extern int LinkAnnotation_Action_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_LinkAnnotation_Action_set")]
        internal static extern void LinkAnnotation_Action_set(HandleRef self, HandleRef action);
    }

    public partial class Page
    {
        /// <summary>Gets the num annotations.</summary>
        public int NumAnnotations { get { return Native.Checked(KestrelPINVOKE.Page_NumAnnotations_get(CPtr)); } }

        /// <summary>The annotation at the index, as its own kind.</summary>
        public Annotation GetAnnotation(int index) { return Handover.Take<Annotation>(KestrelPINVOKE.Page_GetAnnotation(CPtr, index)); }

        /// <summary>Remove annotation.</summary>
        public void RemoveAnnotation(int index)
        {
            KestrelPINVOKE.Page_RemoveAnnotation(CPtr, index);
            Native.Check();
        }
    }

    public partial class Annotation
    {
        /// <summary>Gets the subtype.</summary>
        public string Subtype { get { return Native.Checked(KestrelPINVOKE.Annotation_Subtype_get(CPtr)); } }

        /// <summary>Gets or sets the rect.</summary>
        public Rect Rect
        {
            get { return Handover.Take<Rect>(KestrelPINVOKE.Annotation_Rect_get(CPtr)); }
            set { KestrelPINVOKE.Annotation_Rect_set(CPtr, getCPtr(value)); Native.Check(); }
        }

        /// <summary>Gets or sets the contents.</summary>
        public string Contents
        {
            get { return Native.Checked(KestrelPINVOKE.Annotation_Contents_get(CPtr)); }
            set { KestrelPINVOKE.Annotation_Contents_set(CPtr, value); Native.Check(); }
        }

        /// <summary>Gets or sets the title.</summary>
        public string Title
        {
            get { return Native.Checked(KestrelPINVOKE.Annotation_Title_get(CPtr)); }
            set { KestrelPINVOKE.Annotation_Title_set(CPtr, value); Native.Check(); }
        }

        /// <summary>Gets or sets the color.</summary>
        public Color Color
        {
            get { return Handover.Take<Color>(KestrelPINVOKE.Annotation_Color_get(CPtr)); }
            set { KestrelPINVOKE.Annotation_Color_set(CPtr, getCPtr(value)); Native.Check(); }
        }

        /// <summary>Gets or sets the interior color.</summary>
        public Color InteriorColor
        {
            get { return Handover.Take<Color>(KestrelPINVOKE.Annotation_InteriorColor_get(CPtr)); }
            set { KestrelPINVOKE.Annotation_InteriorColor_set(CPtr, getCPtr(value)); Native.Check(); }
        }

        /// <summary>Gets or sets the flags.</summary>
        public int Flags
        {
            get { return Native.Checked(KestrelPINVOKE.Annotation_Flags_get(CPtr)); }
            set { KestrelPINVOKE.Annotation_Flags_set(CPtr, value); Native.Check(); }
        }

        /// <summary>Gets or sets the opacity.</summary>
        public double Opacity
        {
            get { return Native.Checked(KestrelPINVOKE.Annotation_Opacity_get(CPtr)); }
            set { KestrelPINVOKE.Annotation_Opacity_set(CPtr, value); Native.Check(); }
        }

        /// <summary>The appearance drawn for the annotation (its /AP /N), or null; a kind's GenerateAppearance makes one to set here.</summary>
        public Form NormalAppearance
        {
            get { return Handover.Take<Form>(KestrelPINVOKE.Annotation_NormalAppearance_get(CPtr)); }
            set { KestrelPINVOKE.Annotation_NormalAppearance_set(CPtr, value == null ? new HandleRef(null, IntPtr.Zero) : value.FormCPtr); Native.Check(); }
        }

        /// <summary>The object as text.</summary>
        public override string ToString() { return Native.Checked(KestrelPINVOKE.Annotation_ToString(CPtr)); }
    }

    public partial class SquareAnnotation
    {
        /// <summary>A new square annotation, last on the page.</summary>
        public SquareAnnotation(Page page, Rect rect)
            : this(Handover.Construct(KestrelPINVOKE.new_SquareAnnotation__SWIG_0(getCPtr(page), getCPtr(rect)), "SquareAnnotation")) { }

        /// <summary>Gets or sets the width.</summary>
        public double Width
        {
            get { return Native.Checked(KestrelPINVOKE.SquareAnnotation_Width_get(SquareAnnotationCPtr)); }
            set { KestrelPINVOKE.SquareAnnotation_Width_set(SquareAnnotationCPtr, value); Native.Check(); }
        }

        // Draws the normal appearance from the annotation's properties.
        /// <summary>Generate appearance.</summary>
        new public Form GenerateAppearance() { return Handover.Take<Form>(KestrelPINVOKE.SquareAnnotation_GenerateAppearance(SquareAnnotationCPtr)); }
    }

    public partial class CircleAnnotation
    {
        /// <summary>A new CircleAnnotation, owned by its proxy.</summary>
        public CircleAnnotation(Page page, Rect rect)
            : this(Handover.Construct(KestrelPINVOKE.new_CircleAnnotation__SWIG_0(getCPtr(page), getCPtr(rect)), "CircleAnnotation")) { }

        /// <summary>Gets or sets the width.</summary>
        public double Width
        {
            get { return Native.Checked(KestrelPINVOKE.CircleAnnotation_Width_get(CircleAnnotationCPtr)); }
            set { KestrelPINVOKE.CircleAnnotation_Width_set(CircleAnnotationCPtr, value); Native.Check(); }
        }

        /// <summary>Generate appearance.</summary>
        new public Form GenerateAppearance() { return Handover.Take<Form>(KestrelPINVOKE.CircleAnnotation_GenerateAppearance(CircleAnnotationCPtr)); }
    }

    public partial class TextMarkupAnnotation
    {

        /// <summary>The words under the quads; lineBreaks puts a line feed between lines.</summary>
        public string GetAnnotatedText(bool lineBreaks)
        {
            return Native.Checked(KestrelPINVOKE.TextMarkupAnnotation_GetAnnotatedText(TextMarkupAnnotationCPtr, lineBreaks ? 1u : 0u));
        }
    }

    public partial class HighlightAnnotation
    {
        /// <summary>A highlight over the quads (a word's Quads, for example), last on the page.</summary>
        public HighlightAnnotation(Page page, QuadVector quads)
            : this(Handover.Construct(KestrelPINVOKE.new_HighlightAnnotation__SWIG_0(getCPtr(page), getCPtr(quads)), "HighlightAnnotation")) { }

        /// <summary>Generate appearance.</summary>
        new public Form GenerateAppearance() { return Handover.Take<Form>(KestrelPINVOKE.HighlightAnnotation_GenerateAppearance(HighlightAnnotationCPtr)); }
    }

    public partial class UnderlineAnnotation
    {
        /// <summary>A new UnderlineAnnotation, owned by its proxy.</summary>
        public UnderlineAnnotation(Page page, QuadVector quads)
            : this(Handover.Construct(KestrelPINVOKE.new_UnderlineAnnotation__SWIG_0(getCPtr(page), getCPtr(quads)), "UnderlineAnnotation")) { }

        /// <summary>Generate appearance.</summary>
        new public Form GenerateAppearance() { return Handover.Take<Form>(KestrelPINVOKE.UnderlineAnnotation_GenerateAppearance(UnderlineAnnotationCPtr)); }
    }

    public partial class LinkAnnotation
    {
        /// <summary>A new LinkAnnotation, owned by its proxy.</summary>
        public LinkAnnotation(Page page, Rect rect)
            : this(Handover.Construct(KestrelPINVOKE.new_LinkAnnotation__SWIG_0(getCPtr(page), getCPtr(rect)), "LinkAnnotation")) { }

        /// <summary>Where the link goes (its /Dest), or null.</summary>
        public ViewDestination Destination
        {
            get { return Handover.Take<ViewDestination>(KestrelPINVOKE.LinkAnnotation_Destination_get(LinkAnnotationCPtr)); }
            set { KestrelPINVOKE.LinkAnnotation_Destination_set(LinkAnnotationCPtr, getCPtr(value)); Native.Check(); }
        }

        /// <summary>What the link does (its /A), as its own kind, or null.</summary>
        public Action Action
        {
            get { return Handover.Take<Action>(KestrelPINVOKE.LinkAnnotation_Action_get(LinkAnnotationCPtr)); }
            set { KestrelPINVOKE.LinkAnnotation_Action_set(LinkAnnotationCPtr, getCPtr(value)); Native.Check(); }
        }
    }
}
