// Colors and color spaces: device colors by their components, and the
// device spaces by name.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static partial class KestrelPINVOKE
    {
        [DllImport(Library, EntryPoint = "CSharp_new_Color__SWIG_0")]
        internal static extern int new_Color__SWIG_0(double gray);
        [DllImport(Library, EntryPoint = "CSharp_new_Color__SWIG_1")]
        internal static extern int new_Color__SWIG_1(double red, double green, double blue);
        [DllImport(Library, EntryPoint = "CSharp_new_Color__SWIG_2")]
        internal static extern int new_Color__SWIG_2(double cyan, double magenta, double yellow, double black);
        [DllImport(Library, EntryPoint = "CSharp_Color_Space_get")]
        internal static extern int Color_Space_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Color_Value_get")]
        internal static extern IntPtr Color_Value_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Color_ToString")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Color_ToString(HandleRef self);

        [DllImport(Library, EntryPoint = "CSharp_ColorSpace_Name_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string ColorSpace_Name_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_ColorSpace_NumComponents_get")]
        internal static extern int ColorSpace_NumComponents_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_new_NamedColorSpace__SWIG_0")]
        internal static extern int new_NamedColorSpace__SWIG_0([MarshalAs(UnmanagedType.BStr)] string name);
        [DllImport(Library, EntryPoint = "CSharp_NamedColorSpace_MakeDeviceGray")]
        internal static extern int NamedColorSpace_MakeDeviceGray();
        [DllImport(Library, EntryPoint = "CSharp_NamedColorSpace_MakeDeviceRGB")]
        internal static extern int NamedColorSpace_MakeDeviceRGB();
        [DllImport(Library, EntryPoint = "CSharp_NamedColorSpace_MakeDeviceCMYK")]
        internal static extern int NamedColorSpace_MakeDeviceCMYK();
    }

    public partial class Color
    {
        /// <summary>Components from 0 to 1: gray, RGB or CMYK.</summary>
        public Color(double gray) : this(Handover.Construct(KestrelPINVOKE.new_Color__SWIG_0(gray), "Color")) { }

        /// <summary>A new Color, owned by its proxy.</summary>
        public Color(double red, double green, double blue)
            : this(Handover.Construct(KestrelPINVOKE.new_Color__SWIG_1(red, green, blue), "Color")) { }

        /// <summary>A new Color, owned by its proxy.</summary>
        public Color(double cyan, double magenta, double yellow, double black)
            : this(Handover.Construct(KestrelPINVOKE.new_Color__SWIG_2(cyan, magenta, yellow, black), "Color")) { }

        /// <summary>Gets the space.</summary>
        public ColorSpace Space { get { return Handover.Take<ColorSpace>(KestrelPINVOKE.Color_Space_get(CPtr)); } }

        /// <summary>The components, in the space's order.</summary>
        public double[] Value
        {
            get
            {
                using (DoubleVector values = DoubleVector.Taken(KestrelPINVOKE.Color_Value_get(CPtr)))
                {
                    var result = new double[values.Count];
                    for (int i = 0; i < result.Length; ++i) result[i] = values[i];
                    return result;
                }
            }
        }

        /// <summary>The object as text.</summary>
        public override string ToString() { return Native.Checked(KestrelPINVOKE.Color_ToString(CPtr)); }
    }

    public partial class ColorSpace
    {
        /// <summary>Gets the name.</summary>
        public string Name { get { return Native.Checked(KestrelPINVOKE.ColorSpace_Name_get(CPtr)); } }
        /// <summary>Gets the num components.</summary>
        public int NumComponents { get { return Native.Checked(KestrelPINVOKE.ColorSpace_NumComponents_get(CPtr)); } }
    }

    public partial class NamedColorSpace
    {
        /// <summary>A device space by name: DeviceGray, DeviceRGB or DeviceCMYK.</summary>
        public NamedColorSpace(string name)
            : this(Handover.Construct(KestrelPINVOKE.new_NamedColorSpace__SWIG_0(name), "NamedColorSpace")) { }

        /// <summary>Make device gray.</summary>
        public static NamedColorSpace MakeDeviceGray() { return Handover.Take<NamedColorSpace>(KestrelPINVOKE.NamedColorSpace_MakeDeviceGray()); }
        /// <summary>Make device rgb.</summary>
        public static NamedColorSpace MakeDeviceRGB() { return Handover.Take<NamedColorSpace>(KestrelPINVOKE.NamedColorSpace_MakeDeviceRGB()); }
        /// <summary>Make device cmyk.</summary>
        public static NamedColorSpace MakeDeviceCMYK() { return Handover.Take<NamedColorSpace>(KestrelPINVOKE.NamedColorSpace_MakeDeviceCMYK()); }
    }
}
