// Geometry values compare as values: Equals, == and GetHashCode look at the
// coordinates exactly, as .NET's own geometry types do; NearlyEquals is the
// library's comparison, which forgives the rounding of a calculation.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static partial class KestrelPINVOKE
    {
        [DllImport(Library, EntryPoint = "CSharp_Rect_SameTypeEquals")]
        internal static extern uint Rect_SameTypeEquals(HandleRef self, HandleRef other);
        [DllImport(Library, EntryPoint = "CSharp_Point_SameTypeEquals")]
        internal static extern uint Point_SameTypeEquals(HandleRef self, HandleRef other);
        [DllImport(Library, EntryPoint = "CSharp_Quad_SameTypeEquals")]
        internal static extern uint Quad_SameTypeEquals(HandleRef self, HandleRef other);
        [DllImport(Library, EntryPoint = "CSharp_Matrix_SameTypeEquals")]
        internal static extern uint Matrix_SameTypeEquals(HandleRef self, HandleRef other);
        [DllImport(Library, EntryPoint = "CSharp_Quad_TopRight_get")]
        internal static extern int Quad_TopRight_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Quad_BottomLeft_get")]
        internal static extern int Quad_BottomLeft_get(HandleRef self);
    }

    internal static class ValueEquality
    {
        internal static int Hash(params double[] values)
        {
            int hash = 17;
            foreach (double v in values) hash = hash * 31 + v.GetHashCode();
            return hash;
        }
    }

    /// <summary>The library's Rect; Dispose frees the native object the proxy owns.</summary>
    public partial class Rect : IEquatable<Rect>
    {
        /// <summary>Whether the other rectangle has exactly these sides.</summary>
        public bool Equals(Rect other)
        {
            if (ReferenceEquals(other, null)) return false;
            if (ReferenceEquals(this, other)) return true;
            return Left == other.Left && Bottom == other.Bottom && Right == other.Right && Top == other.Top;
        }

        /// <summary>Whether the object is a rectangle with exactly these sides.</summary>
        public override bool Equals(object obj) { return Equals(obj as Rect); }

        /// <summary>A hash of the sides.</summary>
        public override int GetHashCode() { return ValueEquality.Hash(Left, Bottom, Right, Top); }

        /// <summary>Whether the sides agree to the library's tolerance.</summary>
        public bool NearlyEquals(Rect other)
        {
            return Native.Checked(KestrelPINVOKE.Rect_SameTypeEquals(CPtr, getCPtr(other))) != 0;
        }

        /// <summary>Value equality; two nulls are equal.</summary>
        public static bool operator ==(Rect a, Rect b) { return ReferenceEquals(a, null) ? ReferenceEquals(b, null) : a.Equals(b); }

        /// <summary>Value inequality.</summary>
        public static bool operator !=(Rect a, Rect b) { return !(a == b); }
    }

    /// <summary>The library's Point; Dispose frees the native object the proxy owns.</summary>
    public partial class Point : IEquatable<Point>
    {
        /// <summary>Whether the other point has exactly these coordinates.</summary>
        public bool Equals(Point other)
        {
            if (ReferenceEquals(other, null)) return false;
            if (ReferenceEquals(this, other)) return true;
            return H == other.H && V == other.V;
        }

        /// <summary>Whether the object is a point with exactly these coordinates.</summary>
        public override bool Equals(object obj) { return Equals(obj as Point); }

        /// <summary>A hash of the coordinates.</summary>
        public override int GetHashCode() { return ValueEquality.Hash(H, V); }

        /// <summary>Whether the coordinates agree to the library's tolerance.</summary>
        public bool NearlyEquals(Point other)
        {
            return Native.Checked(KestrelPINVOKE.Point_SameTypeEquals(CPtr, getCPtr(other))) != 0;
        }

        /// <summary>Value equality; two nulls are equal.</summary>
        public static bool operator ==(Point a, Point b) { return ReferenceEquals(a, null) ? ReferenceEquals(b, null) : a.Equals(b); }

        /// <summary>Value inequality.</summary>
        public static bool operator !=(Point a, Point b) { return !(a == b); }
    }

    /// <summary>The library's Quad; Dispose frees the native object the proxy owns.</summary>
    public partial class Quad : IEquatable<Quad>
    {
        /// <summary>The top right corner, part of the quad.</summary>
        public Point TopRight { get { return Part(Handover.Take<Point>(KestrelPINVOKE.Quad_TopRight_get(CPtr))); } }

        /// <summary>The bottom left corner, part of the quad.</summary>
        public Point BottomLeft { get { return Part(Handover.Take<Point>(KestrelPINVOKE.Quad_BottomLeft_get(CPtr))); } }

        /// <summary>Whether the other quad has exactly these corners.</summary>
        public bool Equals(Quad other)
        {
            if (ReferenceEquals(other, null)) return false;
            if (ReferenceEquals(this, other)) return true;
            return TopLeft == other.TopLeft && TopRight == other.TopRight && BottomLeft == other.BottomLeft &&
                   BottomRight == other.BottomRight;
        }

        /// <summary>Whether the object is a quad with exactly these corners.</summary>
        public override bool Equals(object obj) { return Equals(obj as Quad); }

        /// <summary>A hash of the corners.</summary>
        public override int GetHashCode()
        {
            return ValueEquality.Hash(TopLeft.H, TopLeft.V, TopRight.H, TopRight.V, BottomLeft.H, BottomLeft.V,
                                      BottomRight.H, BottomRight.V);
        }

        /// <summary>Whether the corners agree to the library's tolerance.</summary>
        public bool NearlyEquals(Quad other)
        {
            return Native.Checked(KestrelPINVOKE.Quad_SameTypeEquals(CPtr, getCPtr(other))) != 0;
        }

        /// <summary>Value equality; two nulls are equal.</summary>
        public static bool operator ==(Quad a, Quad b) { return ReferenceEquals(a, null) ? ReferenceEquals(b, null) : a.Equals(b); }

        /// <summary>Value inequality.</summary>
        public static bool operator !=(Quad a, Quad b) { return !(a == b); }
    }

    /// <summary>The library's Matrix; Dispose frees the native object the proxy owns.</summary>
    public partial class Matrix : IEquatable<Matrix>
    {

        /// <summary>Whether the other matrix has exactly these entries.</summary>
        public bool Equals(Matrix other)
        {
            if (ReferenceEquals(other, null)) return false;
            if (ReferenceEquals(this, other)) return true;
            return A == other.A && B == other.B && C == other.C && D == other.D && H == other.H && V == other.V;
        }

        /// <summary>Whether the object is a matrix with exactly these entries.</summary>
        public override bool Equals(object obj) { return Equals(obj as Matrix); }

        /// <summary>A hash of the entries.</summary>
        public override int GetHashCode() { return ValueEquality.Hash(A, B, C, D, H, V); }

        /// <summary>Whether the entries agree to the library's tolerance.</summary>
        public bool NearlyEquals(Matrix other)
        {
            return Native.Checked(KestrelPINVOKE.Matrix_SameTypeEquals(CPtr, getCPtr(other))) != 0;
        }

        /// <summary>Value equality; two nulls are equal.</summary>
        public static bool operator ==(Matrix a, Matrix b) { return ReferenceEquals(a, null) ? ReferenceEquals(b, null) : a.Equals(b); }

        /// <summary>Value inequality.</summary>
        public static bool operator !=(Matrix a, Matrix b) { return !(a == b); }
    }
}
