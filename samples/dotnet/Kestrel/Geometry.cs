// Geometry values. Each result is a new native value owned by its proxy,
// except the corners of a quad, which belong to the quad.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    /// <summary>The library's Rect; Dispose frees the native object the proxy owns.</summary>
    public partial class Rect : NativeProxy
    {
        internal Rect(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private Rect(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A new Rect, owned by its proxy.</summary>
        public Rect() : this(Handover.Construct(KestrelPINVOKE.new_Rect__SWIG_0(), "Rect")) { }

        /// <summary>A new Rect, owned by its proxy.</summary>
        public Rect(double x1, double y1, double x2, double y2)
            : this(Handover.Construct(KestrelPINVOKE.new_Rect__SWIG_1(x1, y1, x2, y2), "Rect")) { }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_Rect(handle); }

        /// <summary>Gets the width.</summary>
        public double Width { get { return Checked(KestrelPINVOKE.Rect_Width_get(CPtr)); } }
        /// <summary>Gets the height.</summary>
        public double Height { get { return Checked(KestrelPINVOKE.Rect_Height_get(CPtr)); } }

        /// <summary>Intersect.</summary>
        public Rect Intersect(Rect other)
        {
            return Handover.Take<Rect>(KestrelPINVOKE.Rect_Intersect(CPtr, getCPtr(other)));
        }

        /// <summary>Transform.</summary>
        public Rect Transform(Matrix matrix)
        {
            return Handover.Take<Rect>(KestrelPINVOKE.Rect_Transform(CPtr, getCPtr(matrix)));
        }

        /// <summary>The object as text.</summary>
        public override string ToString()
        {
            string result = KestrelPINVOKE.Rect_ToString(CPtr);
            PendingException.ThrowIfPending();
            return result;
        }

        private static double Checked(double value)
        {
            PendingException.ThrowIfPending();
            return value;
        }
    }

    /// <summary>The library's Point; Dispose frees the native object the proxy owns.</summary>
    public partial class Point : NativeProxy
    {
        internal Point(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private Point(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A new Point, owned by its proxy.</summary>
        public Point(double h, double v) : this(Handover.Construct(KestrelPINVOKE.new_Point__SWIG_1(h, v), "Point")) { }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_Point(handle); }

        /// <summary>Transform.</summary>
        public Point Transform(Matrix matrix)
        {
            return Handover.Take<Point>(KestrelPINVOKE.Point_Transform(CPtr, getCPtr(matrix)));
        }

        /// <summary>The object as text.</summary>
        public override string ToString()
        {
            string result = KestrelPINVOKE.Point_ToString(CPtr);
            PendingException.ThrowIfPending();
            return result;
        }
    }

    /// <summary>The library's Matrix; Dispose frees the native object the proxy owns.</summary>
    public partial class Matrix : NativeProxy
    {
        internal Matrix(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private Matrix(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>The identity.</summary>
        public Matrix() : this(Handover.Construct(KestrelPINVOKE.new_Matrix__SWIG_0(), "Matrix")) { }

        /// <summary>A new Matrix, owned by its proxy.</summary>
        public Matrix(double a, double b, double c, double d, double h, double v)
            : this(Handover.Construct(KestrelPINVOKE.new_Matrix__SWIG_1(a, b, c, d, h, v), "Matrix")) { }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_Matrix(handle); }

        /// <summary>Rotate.</summary>
        public Matrix Rotate(double degrees) { return Handover.Take<Matrix>(KestrelPINVOKE.Matrix_Rotate(CPtr, degrees)); }
        /// <summary>Scale.</summary>
        public Matrix Scale(double sx, double sy) { return Handover.Take<Matrix>(KestrelPINVOKE.Matrix_Scale(CPtr, sx, sy)); }
        /// <summary>Translate.</summary>
        public Matrix Translate(double tx, double ty) { return Handover.Take<Matrix>(KestrelPINVOKE.Matrix_Translate(CPtr, tx, ty)); }

        /// <summary>The object as text.</summary>
        public override string ToString()
        {
            string result = KestrelPINVOKE.Matrix_ToString(CPtr);
            PendingException.ThrowIfPending();
            return result;
        }
    }

    /// <summary>The library's Quad; Dispose frees the native object the proxy owns.</summary>
    public partial class Quad : NativeProxy
    {
        internal Quad(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private Quad(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A new Quad, owned by its proxy.</summary>
        public Quad(Point topLeft, Point topRight, Point bottomLeft, Point bottomRight)
            : this(Handover.Construct(KestrelPINVOKE.new_Quad__SWIG_1(getCPtr(topLeft), getCPtr(topRight),
                                                                       getCPtr(bottomLeft), getCPtr(bottomRight)), "Quad")) { }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_Quad(handle); }

        /// <summary>Corners are parts of the quad: their proxies do not own them.</summary>
        public Point TopLeft { get { return Part(Handover.Take<Point>(KestrelPINVOKE.Quad_TopLeft_get(CPtr))); } }
        /// <summary>Gets the bottom right.</summary>
        public Point BottomRight { get { return Part(Handover.Take<Point>(KestrelPINVOKE.Quad_BottomRight_get(CPtr))); } }

        private Point Part(Point corner)
        {
            if (corner != null) corner.Owner = this;
            return corner;
        }

        /// <summary>The smallest rectangle around the quad.</summary>
        public Rect ToRect() { return Handover.Take<Rect>(KestrelPINVOKE.Quad_ToRect(CPtr)); }
    }
}
