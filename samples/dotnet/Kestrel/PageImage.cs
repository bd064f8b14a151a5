// Pages as images: the parameters of a page image and Page.GetImage.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static partial class KestrelPINVOKE
    {
        [DllImport(Library, EntryPoint = "CSharp_new_PageImageParams__SWIG_0")]
        internal static extern int new_PageImageParams__SWIG_0();
        [DllImport(Library, EntryPoint = "CSharp_PageImageParams_HorizontalResolution_get")]
        internal static extern double PageImageParams_HorizontalResolution_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PageImageParams_HorizontalResolution_set")]
        internal static extern void PageImageParams_HorizontalResolution_set(HandleRef self, double value);
        [DllImport(Library, EntryPoint = "CSharp_PageImageParams_VerticalResolution_get")]
        internal static extern double PageImageParams_VerticalResolution_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PageImageParams_VerticalResolution_set")]
        internal static extern void PageImageParams_VerticalResolution_set(HandleRef self, double value);
        [DllImport(Library, EntryPoint = "CSharp_PageImageParams_PixelWidth_get")]
        internal static extern int PageImageParams_PixelWidth_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PageImageParams_PixelWidth_set")]
        internal static extern void PageImageParams_PixelWidth_set(HandleRef self, int value);
        [DllImport(Library, EntryPoint = "CSharp_PageImageParams_PixelHeight_get")]
        internal static extern int PageImageParams_PixelHeight_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PageImageParams_PixelHeight_set")]
        internal static extern void PageImageParams_PixelHeight_set(HandleRef self, int value);
        [DllImport(Library, EntryPoint = "CSharp_PageImageParams_Smoothing_get")]
        internal static extern int PageImageParams_Smoothing_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PageImageParams_Smoothing_set")]
        internal static extern void PageImageParams_Smoothing_set(HandleRef self, int value);
        [DllImport(Library, EntryPoint = "CSharp_PageImageParams_PageDrawFlags_get")]
        internal static extern int PageImageParams_PageDrawFlags_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PageImageParams_PageDrawFlags_set")]
        internal static extern void PageImageParams_PageDrawFlags_set(HandleRef self, int value);
        [DllImport(Library, EntryPoint = "CSharp_PageImageParams_ImageColorSpace_get")]
        internal static extern int PageImageParams_ImageColorSpace_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PageImageParams_ImageColorSpace_set")]
        internal static extern void PageImageParams_ImageColorSpace_set(HandleRef self, HandleRef space);
        [DllImport(Library, EntryPoint = "CSharp_Page_GetImage__SWIG_0")]
        internal static extern int Page_GetImage__SWIG_0(HandleRef self, HandleRef rect, HandleRef parameters);
        [DllImport(Library, EntryPoint = "CSharp_Page_GetImage__SWIG_1")]
        internal static extern int Page_GetImage__SWIG_1(HandleRef self, HandleRef rect);
    }

    public partial class PageImageParams
    {
        /// <summary>300 pixels per inch, DeviceRGB, the page's size.</summary>
        public PageImageParams() : this(Handover.Construct(KestrelPINVOKE.new_PageImageParams__SWIG_0(), "PageImageParams")) { }

        /// <summary>Gets or sets the horizontal resolution.</summary>
        public double HorizontalResolution
        {
            get { return Native.Checked(KestrelPINVOKE.PageImageParams_HorizontalResolution_get(CPtr)); }
            set { KestrelPINVOKE.PageImageParams_HorizontalResolution_set(CPtr, value); Native.Check(); }
        }

        /// <summary>Gets or sets the vertical resolution.</summary>
        public double VerticalResolution
        {
            get { return Native.Checked(KestrelPINVOKE.PageImageParams_VerticalResolution_get(CPtr)); }
            set { KestrelPINVOKE.PageImageParams_VerticalResolution_set(CPtr, value); Native.Check(); }
        }

        /// <summary>A size in pixels, in place of the resolutions (0: from them).</summary>
        public int PixelWidth
        {
            get { return Native.Checked(KestrelPINVOKE.PageImageParams_PixelWidth_get(CPtr)); }
            set { KestrelPINVOKE.PageImageParams_PixelWidth_set(CPtr, value); Native.Check(); }
        }

        /// <summary>Gets or sets the pixel height.</summary>
        public int PixelHeight
        {
            get { return Native.Checked(KestrelPINVOKE.PageImageParams_PixelHeight_get(CPtr)); }
            set { KestrelPINVOKE.PageImageParams_PixelHeight_set(CPtr, value); Native.Check(); }
        }

        /// <summary>Smoothing: 0x1 text, 0x2 line art, 0x4 images (0, the default, draws every edge hard, in two colors).</summary>
        public int Smoothing
        {
            get { return Native.Checked(KestrelPINVOKE.PageImageParams_Smoothing_get(CPtr)); }
            set { KestrelPINVOKE.PageImageParams_Smoothing_set(CPtr, value); Native.Check(); }
        }

        /// <summary>Draw flags: 0x1 draws the annotations' appearances, 0x4 all optional content whatever its state.</summary>
        public int PageDrawFlags
        {
            get { return Native.Checked(KestrelPINVOKE.PageImageParams_PageDrawFlags_get(CPtr)); }
            set { KestrelPINVOKE.PageImageParams_PageDrawFlags_set(CPtr, value); Native.Check(); }
        }

        /// <summary>Gets or sets the image color space.</summary>
        public ColorSpace ImageColorSpace
        {
            get { return Handover.Take<ColorSpace>(KestrelPINVOKE.PageImageParams_ImageColorSpace_get(CPtr)); }
            set { KestrelPINVOKE.PageImageParams_ImageColorSpace_set(CPtr, getCPtr(value)); Native.Check(); }
        }
    }

    public partial class Page
    {
        /// <summary>The page area drawn into a new image element.</summary>
        public Image GetImage(Rect area) { return Handover.Take<Image>(KestrelPINVOKE.Page_GetImage__SWIG_1(CPtr, getCPtr(area))); }

        /// <summary>Get image.</summary>
        public Image GetImage(Rect area, PageImageParams parameters)
        {
            return Handover.Take<Image>(KestrelPINVOKE.Page_GetImage__SWIG_0(CPtr, getCPtr(area), getCPtr(parameters)));
        }
    }
}
