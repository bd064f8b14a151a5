// Watermark parameters and page ranges. The target range of a
// WatermarkParams is a part of it: its proxy does not own the range and
// holds the parameters' proxy, so that the record it edits stays alive.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static partial class KestrelPINVOKE
    {

        [DllImport(Library, EntryPoint = "CSharp_new_PageRange__SWIG_1")]
        internal static extern int new_PageRange__SWIG_1(int start, int end, int pageSpec);
        [DllImport(Library, EntryPoint = "CSharp_delete_PageRange")]
        internal static extern void delete_PageRange(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PageRange_StartPage_get")]
        internal static extern int PageRange_StartPage_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PageRange_StartPage_set")]
        internal static extern void PageRange_StartPage_set(HandleRef self, int value);
        [DllImport(Library, EntryPoint = "CSharp_PageRange_EndPage_get")]
        internal static extern int PageRange_EndPage_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PageRange_EndPage_set")]
        internal static extern void PageRange_EndPage_set(HandleRef self, int value);
        [DllImport(Library, EntryPoint = "CSharp_PageRange_PageSpec_get")]
        internal static extern int PageRange_PageSpec_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PageRange_PageSpec_set")]
        internal static extern void PageRange_PageSpec_set(HandleRef self, int value);

        [DllImport(Library, EntryPoint = "CSharp_new_WatermarkParams")]
        internal static extern int new_WatermarkParams();
        [DllImport(Library, EntryPoint = "CSharp_delete_WatermarkParams")]
        internal static extern void delete_WatermarkParams(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_WatermarkParams_TargetRange_get")]
        internal static extern int WatermarkParams_TargetRange_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_WatermarkParams_Opacity_get")]
        internal static extern float WatermarkParams_Opacity_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_WatermarkParams_Opacity_set")]
        internal static extern void WatermarkParams_Opacity_set(HandleRef self, float value);
        [DllImport(Library, EntryPoint = "CSharp_WatermarkParams_Rotation_get")]
        internal static extern float WatermarkParams_Rotation_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_WatermarkParams_Rotation_set")]
        internal static extern void WatermarkParams_Rotation_set(HandleRef self, float value);
        [DllImport(Library, EntryPoint = "CSharp_WatermarkParams_Scale_get")]
        internal static extern float WatermarkParams_Scale_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_WatermarkParams_Scale_set")]
        internal static extern void WatermarkParams_Scale_set(HandleRef self, float value);
        [DllImport(Library, EntryPoint = "CSharp_Document_Watermark__SWIG_0")]
        internal static extern void Document_Watermark__SWIG_0(HandleRef self, HandleRef page, HandleRef parameters);
    }

    /// <summary>The library's PageRange; Dispose frees the native object the proxy owns.</summary>
    public partial class PageRange : NativeProxy
    {
        internal PageRange(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private PageRange(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A new PageRange, owned by its proxy.</summary>
        public PageRange(int startPage, int endPage, int pageSpec)
            : this(Handover.Construct(KestrelPINVOKE.new_PageRange__SWIG_1(startPage, endPage, pageSpec), "PageRange")) { }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_PageRange(handle); }

        /// <summary>Gets or sets the start page.</summary>
        public int StartPage
        {
            get { return Checked(KestrelPINVOKE.PageRange_StartPage_get(CPtr)); }
            set { KestrelPINVOKE.PageRange_StartPage_set(CPtr, value); PendingException.ThrowIfPending(); }
        }

        /// <summary>Gets or sets the end page.</summary>
        public int EndPage
        {
            get { return Checked(KestrelPINVOKE.PageRange_EndPage_get(CPtr)); }
            set { KestrelPINVOKE.PageRange_EndPage_set(CPtr, value); PendingException.ThrowIfPending(); }
        }

        /// <summary>Gets or sets which pages of the range are meant: -3 every one, -4 the odd ones, -5 the even ones.</summary>
        public int PageSpec
        {
            get { return Checked(KestrelPINVOKE.PageRange_PageSpec_get(CPtr)); }
            set { KestrelPINVOKE.PageRange_PageSpec_set(CPtr, value); PendingException.ThrowIfPending(); }
        }

        private static int Checked(int value)
        {
            PendingException.ThrowIfPending();
            return value;
        }
    }

    /// <summary>The library's WatermarkParams; Dispose frees the native object the proxy owns.</summary>
    public partial class WatermarkParams : NativeProxy
    {
        internal WatermarkParams(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private WatermarkParams(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A new WatermarkParams, owned by its proxy.</summary>
        public WatermarkParams() : this(Handover.Construct(KestrelPINVOKE.new_WatermarkParams(), "WatermarkParams")) { }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_WatermarkParams(handle); }

        /// <summary>The pages that receive the watermark, edited in place: the range's proxy keeps these parameters alive.</summary>
        public PageRange TargetRange
        {
            get
            {
                PageRange range = Handover.Take<PageRange>(KestrelPINVOKE.WatermarkParams_TargetRange_get(CPtr));
                if (range != null) range.Owner = this;
                return range;
            }
        }

        /// <summary>Gets or sets the opacity.</summary>
        public float Opacity
        {
            get { return Checked(KestrelPINVOKE.WatermarkParams_Opacity_get(CPtr)); }
            set { KestrelPINVOKE.WatermarkParams_Opacity_set(CPtr, value); PendingException.ThrowIfPending(); }
        }

        /// <summary>Gets or sets the rotation.</summary>
        public float Rotation
        {
            get { return Checked(KestrelPINVOKE.WatermarkParams_Rotation_get(CPtr)); }
            set { KestrelPINVOKE.WatermarkParams_Rotation_set(CPtr, value); PendingException.ThrowIfPending(); }
        }

        /// <summary>Gets or sets the scale.</summary>
        public float Scale
        {
            get { return Checked(KestrelPINVOKE.WatermarkParams_Scale_get(CPtr)); }
            set { KestrelPINVOKE.WatermarkParams_Scale_set(CPtr, value); PendingException.ThrowIfPending(); }
        }

        private static float Checked(float value)
        {
            PendingException.ThrowIfPending();
            return value;
        }
    }

    public partial class Document
    {
        /// <summary>Places the page as a watermark on the parameters' pages.</summary>
        public void Watermark(Page page, WatermarkParams parameters)
        {
            KestrelPINVOKE.Document_Watermark__SWIG_0(CPtr, getCPtr(page), getCPtr(parameters));
            PendingException.ThrowIfPending();
        }
    }
}
