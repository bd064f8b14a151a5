// Page content: the element list of a page or form, and the elements in
// it (texts, paths, images, forms, containers) with their graphic states.
// An element from a content is handed over as its own class.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static partial class KestrelPINVOKE
    {
        [DllImport(Library, EntryPoint = "CSharp_Page_Content_get")]
        internal static extern int Page_Content_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Page_UpdateContent")]
        internal static extern void Page_UpdateContent(HandleRef self);

        [DllImport(Library, EntryPoint = "CSharp_new_Content__SWIG_0")]
        internal static extern int new_Content__SWIG_0();
        [DllImport(Library, EntryPoint = "CSharp_Content_NumElements_get")]
        internal static extern int Content_NumElements_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Content_GetElement")]
        internal static extern int Content_GetElement(HandleRef self, int index);
        [DllImport(Library, EntryPoint = "CSharp_Content_AddElement__SWIG_0")]
        internal static extern void Content_AddElement__SWIG_0(HandleRef self, HandleRef element);
        [DllImport(Library, EntryPoint = "CSharp_Content_AddElement__SWIG_1")]
        internal static extern void Content_AddElement__SWIG_1(HandleRef self, HandleRef element, int index);
        [DllImport(Library, EntryPoint = "CSharp_Content_RemoveElement")]
        internal static extern void Content_RemoveElement(HandleRef self, int index);
        [DllImport(Library, EntryPoint = "CSharp_Content_BoundingBox_get")]
        internal static extern int Content_BoundingBox_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Content_ToString")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Content_ToString(HandleRef self);

        [DllImport(Library, EntryPoint = "CSharp_Element_BoundingBox_get")]
        internal static extern int Element_BoundingBox_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Element_Matrix_get")]
        internal static extern int Element_Matrix_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Element_Matrix_set")]
        internal static extern void Element_Matrix_set(HandleRef self, HandleRef matrix);
        [DllImport(Library, EntryPoint = "CSharp_Element_Translate")]
        internal static extern void Element_Translate(HandleRef self, double dx, double dy);
        [DllImport(Library, EntryPoint = "CSharp_Element_Scale")]
        internal static extern void Element_Scale(HandleRef self, double sx, double sy);
        [DllImport(Library, EntryPoint = "CSharp_Element_Rotate")]
        internal static extern void Element_Rotate(HandleRef self, double degrees);
        [DllImport(Library, EntryPoint = "CSharp_Element_Clone__SWIG_0")]
        internal static extern int Element_Clone__SWIG_0(HandleRef self);

        [DllImport(Library, EntryPoint = "CSharp_new_Text")]
        internal static extern int new_Text();
        [DllImport(Library, EntryPoint = "CSharp_Text_NumberOfRuns_get")]
        internal static extern int Text_NumberOfRuns_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Text_NumberOfCharacters_get")]
        internal static extern int Text_NumberOfCharacters_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Text_GetRun")]
        internal static extern int Text_GetRun(HandleRef self, int index);
        [DllImport(Library, EntryPoint = "CSharp_Text_AddRun__SWIG_0")]
        internal static extern void Text_AddRun__SWIG_0(HandleRef self, HandleRef run);

        [DllImport(Library, EntryPoint = "CSharp_new_TextRun")]
        internal static extern int new_TextRun([MarshalAs(UnmanagedType.BStr)] string text, HandleRef font, HandleRef state,
                                               HandleRef textState, HandleRef matrix);
        [DllImport(Library, EntryPoint = "CSharp_TextRun_Advance_get")]
        internal static extern double TextRun_Advance_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_new_TextState")]
        internal static extern int new_TextState();

        [DllImport(Library, EntryPoint = "CSharp_new_Path__SWIG_0")]
        internal static extern int new_Path__SWIG_0();
        [DllImport(Library, EntryPoint = "CSharp_new_Path__SWIG_1")]
        internal static extern int new_Path__SWIG_1(HandleRef state);
        [DllImport(Library, EntryPoint = "CSharp_Path_MoveTo")]
        internal static extern void Path_MoveTo(HandleRef self, HandleRef point);
        [DllImport(Library, EntryPoint = "CSharp_Path_AddLine")]
        internal static extern void Path_AddLine(HandleRef self, HandleRef point);
        [DllImport(Library, EntryPoint = "CSharp_Path_AddCurve")]
        internal static extern void Path_AddCurve(HandleRef self, HandleRef point1, HandleRef point2, HandleRef point3);
        [DllImport(Library, EntryPoint = "CSharp_Path_AddRect")]
        internal static extern void Path_AddRect(HandleRef self, HandleRef lowerLeft, double width, double height);
        [DllImport(Library, EntryPoint = "CSharp_Path_ClosePath")]
        internal static extern void Path_ClosePath(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Path_PaintOp_get")]
        internal static extern int Path_PaintOp_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Path_PaintOp_set")]
        internal static extern void Path_PaintOp_set(HandleRef self, int flags);
        [DllImport(Library, EntryPoint = "CSharp_Path_GraphicState_get")]
        internal static extern int Path_GraphicState_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Path_GraphicState_set")]
        internal static extern void Path_GraphicState_set(HandleRef self, HandleRef state);

        [DllImport(Library, EntryPoint = "CSharp_new_Image__SWIG_0")]
        internal static extern int new_Image__SWIG_0([MarshalAs(UnmanagedType.BStr)] string path);
        [DllImport(Library, EntryPoint = "CSharp_new_Image__SWIG_1")]
        internal static extern int new_Image__SWIG_1([MarshalAs(UnmanagedType.BStr)] string path, HandleRef document);
        [DllImport(Library, EntryPoint = "CSharp_Image_Width_get")]
        internal static extern int Image_Width_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Image_Height_get")]
        internal static extern int Image_Height_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Image_BitsPerComponent_get")]
        internal static extern int Image_BitsPerComponent_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Image_ColorSpace_get")]
        internal static extern int Image_ColorSpace_get(HandleRef self);

        [DllImport(Library, EntryPoint = "CSharp_new_Form__SWIG_1")]
        internal static extern int new_Form__SWIG_1(HandleRef content, HandleRef document);

        [DllImport(Library, EntryPoint = "CSharp_new_Container__SWIG_1")]
        internal static extern int new_Container__SWIG_1([MarshalAs(UnmanagedType.BStr)] string tag);
        [DllImport(Library, EntryPoint = "CSharp_Container_Content_get")]
        internal static extern int Container_Content_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Container_Content_set")]
        internal static extern void Container_Content_set(HandleRef self, HandleRef content);

        [DllImport(Library, EntryPoint = "CSharp_new_GraphicState")]
        internal static extern int new_GraphicState();
        [DllImport(Library, EntryPoint = "CSharp_GraphicState_Width_get")]
        internal static extern double GraphicState_Width_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_GraphicState_Width_set")]
        internal static extern void GraphicState_Width_set(HandleRef self, double value);
        [DllImport(Library, EntryPoint = "CSharp_GraphicState_FillColor_get")]
        internal static extern int GraphicState_FillColor_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_GraphicState_FillColor_set")]
        internal static extern void GraphicState_FillColor_set(HandleRef self, HandleRef color);
        [DllImport(Library, EntryPoint = "CSharp_GraphicState_StrokeColor_get")]
        internal static extern int GraphicState_StrokeColor_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_GraphicState_StrokeColor_set")]
        internal static extern void GraphicState_StrokeColor_set(HandleRef self, HandleRef color);
    }

    public partial class Page
    {
        /// <summary>The page's content; edits show in the file after UpdateContent.</summary>
        public Content Content { get { return Native.PartOf(Handover.Take<Content>(KestrelPINVOKE.Page_Content_get(CPtr)), this); } }

        /// <summary>Writes the content's edits back into the page.</summary>
        public void UpdateContent()
        {
            KestrelPINVOKE.Page_UpdateContent(CPtr);
            Native.Check();
        }
    }

    public partial class Content
    {
        /// <summary>A new Content, owned by its proxy.</summary>
        public Content() : this(Handover.Construct(KestrelPINVOKE.new_Content__SWIG_0(), "Content")) { }

        /// <summary>Gets the num elements.</summary>
        public int NumElements { get { return Native.Checked(KestrelPINVOKE.Content_NumElements_get(CPtr)); } }

        /// <summary>The element at the index, as its own class (Text, Path, Image, ...).</summary>
        public Element GetElement(int index)
        {
            return Native.PartOf(Handover.Take<Element>(KestrelPINVOKE.Content_GetElement(CPtr, index)), this);
        }

        /// <summary>Adds at the end, or before the index.</summary>
        public void AddElement(Element element)
        {
            KestrelPINVOKE.Content_AddElement__SWIG_0(CPtr, getCPtr(element));
            Native.Check();
        }

        /// <summary>Add element.</summary>
        public void AddElement(Element element, int index)
        {
            KestrelPINVOKE.Content_AddElement__SWIG_1(CPtr, getCPtr(element), index);
            Native.Check();
        }

        /// <summary>Remove element.</summary>
        public void RemoveElement(int index)
        {
            KestrelPINVOKE.Content_RemoveElement(CPtr, index);
            Native.Check();
        }

        /// <summary>Gets the bounding box.</summary>
        public Rect BoundingBox { get { return Handover.Take<Rect>(KestrelPINVOKE.Content_BoundingBox_get(CPtr)); } }

        /// <summary>The object as text.</summary>
        public override string ToString() { return Native.Checked(KestrelPINVOKE.Content_ToString(CPtr)); }
    }

    public partial class Element
    {
        /// <summary>Gets the bounding box.</summary>
        public Rect BoundingBox { get { return Handover.Take<Rect>(KestrelPINVOKE.Element_BoundingBox_get(CPtr)); } }

        /// <summary>Gets or sets the matrix.</summary>
        public Matrix Matrix
        {
            get { return Handover.Take<Matrix>(KestrelPINVOKE.Element_Matrix_get(CPtr)); }
            set { KestrelPINVOKE.Element_Matrix_set(CPtr, getCPtr(value)); Native.Check(); }
        }

        /// <summary>Translate.</summary>
        public void Translate(double dx, double dy) { KestrelPINVOKE.Element_Translate(CPtr, dx, dy); Native.Check(); }
        /// <summary>Scale.</summary>
        public void Scale(double sx, double sy) { KestrelPINVOKE.Element_Scale(CPtr, sx, sy); Native.Check(); }
        /// <summary>Rotate.</summary>
        public void Rotate(double degrees) { KestrelPINVOKE.Element_Rotate(CPtr, degrees); Native.Check(); }

        /// <summary>A copy of the element, of its own class.</summary>
        public Element Clone() { return Handover.Take<Element>(KestrelPINVOKE.Element_Clone__SWIG_0(CPtr)); }
    }

    public partial class Text
    {
        /// <summary>A new Text, owned by its proxy.</summary>
        public Text() : this(Handover.Construct(KestrelPINVOKE.new_Text(), "Text")) { }

        /// <summary>Gets the number of runs.</summary>
        public int NumberOfRuns { get { return Native.Checked(KestrelPINVOKE.Text_NumberOfRuns_get(TextCPtr)); } }
        /// <summary>Gets the number of characters.</summary>
        public int NumberOfCharacters { get { return Native.Checked(KestrelPINVOKE.Text_NumberOfCharacters_get(TextCPtr)); } }

        /// <summary>Get run.</summary>
        public TextRun GetRun(int index) { return Native.PartOf(Handover.Take<TextRun>(KestrelPINVOKE.Text_GetRun(TextCPtr, index)), this); }

        /// <summary>Add run.</summary>
        public void AddRun(TextRun run)
        {
            KestrelPINVOKE.Text_AddRun__SWIG_0(TextCPtr, run == null ? new HandleRef(null, IntPtr.Zero) : run.TextRunCPtr);
            Native.Check();
        }
    }

    public partial class TextRun
    {
        /// <summary>The text in the font at the text matrix (its scale gives the size).</summary>
        public TextRun(string text, Font font, GraphicState state, TextState textState, Matrix matrix)
            : this(Handover.Construct(KestrelPINVOKE.new_TextRun(text, getCPtr(font), getCPtr(state), getCPtr(textState),
                                                                  getCPtr(matrix)), "TextRun")) { }

        /// <summary>Gets the advance.</summary>
        public double Advance { get { return Native.Checked(KestrelPINVOKE.TextRun_Advance_get(TextRunCPtr)); } }
    }

    public partial class TextState
    {
        /// <summary>A new TextState, owned by its proxy.</summary>
        public TextState() : this(Handover.Construct(KestrelPINVOKE.new_TextState(), "TextState")) { }
    }

    // How a path is painted: bits of PaintOp.
    /// <summary>The values of paint ops.</summary>
    [Flags]
    public enum PaintOps
    {
        /// <summary>None.</summary>
        None = 0,
        /// <summary>Stroke.</summary>
        Stroke = 1,
        /// <summary>Fill.</summary>
        Fill = 2,
        /// <summary>Even odd.</summary>
        EvenOdd = 4,
    }

    public partial class Path
    {
        /// <summary>A new Path, owned by its proxy.</summary>
        public Path() : this(Handover.Construct(KestrelPINVOKE.new_Path__SWIG_0(), "Path")) { }
        /// <summary>A new Path, owned by its proxy.</summary>
        public Path(GraphicState state) : this(Handover.Construct(KestrelPINVOKE.new_Path__SWIG_1(getCPtr(state)), "Path")) { }

        /// <summary>Move to.</summary>
        public void MoveTo(Point point) { KestrelPINVOKE.Path_MoveTo(PathCPtr, getCPtr(point)); Native.Check(); }
        /// <summary>Add line.</summary>
        public void AddLine(Point point) { KestrelPINVOKE.Path_AddLine(PathCPtr, getCPtr(point)); Native.Check(); }

        /// <summary>Add curve.</summary>
        public void AddCurve(Point point1, Point point2, Point point3)
        {
            KestrelPINVOKE.Path_AddCurve(PathCPtr, getCPtr(point1), getCPtr(point2), getCPtr(point3));
            Native.Check();
        }

        /// <summary>Add rect.</summary>
        public void AddRect(Point lowerLeft, double width, double height)
        {
            KestrelPINVOKE.Path_AddRect(PathCPtr, getCPtr(lowerLeft), width, height);
            Native.Check();
        }

        /// <summary>Close path.</summary>
        public void ClosePath() { KestrelPINVOKE.Path_ClosePath(PathCPtr); Native.Check(); }

        /// <summary>Gets or sets the paint op.</summary>
        public PaintOps PaintOp
        {
            get { return (PaintOps)Native.Checked(KestrelPINVOKE.Path_PaintOp_get(PathCPtr)); }
            set { KestrelPINVOKE.Path_PaintOp_set(PathCPtr, (int)value); Native.Check(); }
        }

        /// <summary>Gets or sets the graphic state.</summary>
        public GraphicState GraphicState
        {
            get { return Handover.Take<GraphicState>(KestrelPINVOKE.Path_GraphicState_get(PathCPtr)); }
            set { KestrelPINVOKE.Path_GraphicState_set(PathCPtr, getCPtr(value)); Native.Check(); }
        }
    }

    public partial class Image
    {
        /// <summary>An image file (BMP, GIF, JPEG, PNG, TIFF) imported for the document.</summary>
        public Image(string path, Document document)
            : this(Handover.Construct(KestrelPINVOKE.new_Image__SWIG_1(path, getCPtr(document)), "Image")) { }

        /// <summary>Gets the width.</summary>
        public int Width { get { return Native.Checked(KestrelPINVOKE.Image_Width_get(ImageCPtr)); } }
        /// <summary>Gets the height.</summary>
        public int Height { get { return Native.Checked(KestrelPINVOKE.Image_Height_get(ImageCPtr)); } }
        /// <summary>Gets the bits per component.</summary>
        public int BitsPerComponent { get { return Native.Checked(KestrelPINVOKE.Image_BitsPerComponent_get(ImageCPtr)); } }
        /// <summary>Gets the color space.</summary>
        public ColorSpace ColorSpace { get { return Handover.Take<ColorSpace>(KestrelPINVOKE.Image_ColorSpace_get(ImageCPtr)); } }
    }

    public partial class Form
    {
        /// <summary>The content made into a form XObject of the document.</summary>
        public Form(Content content, Document document)
            : this(Handover.Construct(KestrelPINVOKE.new_Form__SWIG_1(getCPtr(content), getCPtr(document)), "Form")) { }

    }

    public partial class Container
    {
        /// <summary>A marked-content sequence with the tag.</summary>
        public Container(string tag) : this(Handover.Construct(KestrelPINVOKE.new_Container__SWIG_1(tag), "Container")) { }

        /// <summary>Gets or sets the content.</summary>
        public Content Content
        {
            get { return Native.PartOf(Handover.Take<Content>(KestrelPINVOKE.Container_Content_get(ContainerCPtr)), this); }
            set { KestrelPINVOKE.Container_Content_set(ContainerCPtr, getCPtr(value)); Native.Check(); }
        }

    }

    public partial class GraphicState
    {
        /// <summary>A new GraphicState, owned by its proxy.</summary>
        public GraphicState() : this(Handover.Construct(KestrelPINVOKE.new_GraphicState(), "GraphicState")) { }

        /// <summary>Gets or sets the width.</summary>
        public double Width
        {
            get { return Native.Checked(KestrelPINVOKE.GraphicState_Width_get(CPtr)); }
            set { KestrelPINVOKE.GraphicState_Width_set(CPtr, value); Native.Check(); }
        }

        /// <summary>Gets or sets the fill color.</summary>
        public Color FillColor
        {
            get { return Handover.Take<Color>(KestrelPINVOKE.GraphicState_FillColor_get(CPtr)); }
            set { KestrelPINVOKE.GraphicState_FillColor_set(CPtr, getCPtr(value)); Native.Check(); }
        }

        /// <summary>Gets or sets the stroke color.</summary>
        public Color StrokeColor
        {
            get { return Handover.Take<Color>(KestrelPINVOKE.GraphicState_StrokeColor_get(CPtr)); }
            set { KestrelPINVOKE.GraphicState_StrokeColor_set(CPtr, getCPtr(value)); Native.Check(); }
        }
    }
}
