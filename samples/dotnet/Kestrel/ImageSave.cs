// Writing images to files: the file types, the save parameters and
// Image.Save.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    /// <summary>The file types Image.Save writes.</summary>
    public enum ImageType
    {
        /// <summary>Tiff.</summary>
        TIFF = 1,
        /// <summary>Jpeg.</summary>
        JPEG = 2,
        /// <summary>Bmp.</summary>
        BMP = 3,
        /// <summary>Png.</summary>
        PNG = 4,
        /// <summary>Gif.</summary>
        GIF = 5,
    }

    internal static partial class KestrelPINVOKE
    {
        [DllImport(Library, EntryPoint = "CSharp_new_ImageSaveParams")]
        internal static extern int new_ImageSaveParams();
        [DllImport(Library, EntryPoint = "CSharp_ImageSaveParams_Compression_get")]
        internal static extern int ImageSaveParams_Compression_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_ImageSaveParams_Compression_set")]
        internal static extern void ImageSaveParams_Compression_set(HandleRef self, int value);
        [DllImport(Library, EntryPoint = "CSharp_ImageSaveParams_JPEGQuality_get")]
        internal static extern int ImageSaveParams_JPEGQuality_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_ImageSaveParams_JPEGQuality_set")]
        internal static extern void ImageSaveParams_JPEGQuality_set(HandleRef self, int value);
        [DllImport(Library, EntryPoint = "CSharp_Image_Save__SWIG_0")]
        internal static extern void Image_Save__SWIG_0(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string path, int type, HandleRef parameters);
        [DllImport(Library, EntryPoint = "CSharp_Image_Save__SWIG_1")]
        internal static extern void Image_Save__SWIG_1(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string path, int type);
    }

    public partial class ImageSaveParams
    {
        /// <summary>A new ImageSaveParams, owned by its proxy.</summary>
        public ImageSaveParams() : this(Handover.Construct(KestrelPINVOKE.new_ImageSaveParams(), "ImageSaveParams")) { }

        /// <summary>An ImageCompression code; 0 the writer's default.</summary>
        public int Compression
        {
            get { return Native.Checked(KestrelPINVOKE.ImageSaveParams_Compression_get(CPtr)); }
            set { KestrelPINVOKE.ImageSaveParams_Compression_set(CPtr, value); Native.Check(); }
        }

        /// <summary>Gets or sets the jpegquality.</summary>
        public int JPEGQuality
        {
            get { return Native.Checked(KestrelPINVOKE.ImageSaveParams_JPEGQuality_get(CPtr)); }
            set { KestrelPINVOKE.ImageSaveParams_JPEGQuality_set(CPtr, value); Native.Check(); }
        }
    }

    public partial class Image
    {
        /// <summary>Save.</summary>
        public void Save(string path, ImageType type)
        {
            KestrelPINVOKE.Image_Save__SWIG_1(ImageCPtr, path, (int)type);
            Native.Check();
        }

        /// <summary>Save.</summary>
        public void Save(string path, ImageType type, ImageSaveParams parameters)
        {
            KestrelPINVOKE.Image_Save__SWIG_0(ImageCPtr, path, (int)type, getCPtr(parameters));
            Native.Check();
        }
    }
}
