// The P/Invoke declarations of the exports this binding uses, and the
// callbacks it registers before the first of them is called: exceptions the
// library leaves pending, .NET strings it builds, and the factories that
// wrap native objects in proxies.
//
// The library is named without prefix or suffix, as on Windows; Mono maps
// the name to libQM150KestrelPINVOKE.so through Kestrel.dll.config (a
// dllmap written by the build) or, without one, finds the file on
// LD_LIBRARY_PATH.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static partial class KestrelPINVOKE
    {
        internal const string Library = "QM150KestrelPINVOKE";

        // The registrations run once, before any other export is called:
        // every wrapper goes through this class, so its static constructor
        // runs first.
        static KestrelPINVOKE()
        {
            PendingException.Register();
            StringHelper.Register();
            Factories.Register();
            Factories.RegisterAllGenerated();
        }

        // Forces the registrations without calling anything else.
        internal static void EnsureRegistered() { }

        // ---- registration ----

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate void ExceptionDelegate(IntPtr message);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate void ArgumentExceptionDelegate(IntPtr message, IntPtr paramName);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        // The title and information BSTRs stay the library's: it frees them
        // after the call.
        internal delegate void LibraryExceptionDelegate(IntPtr text, int code, IntPtr title, IntPtr info);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate IntPtr StringDelegate(IntPtr text);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate IntPtr WStringDelegate(IntPtr text);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate void ObjectFactoryDelegate(IntPtr cPtr, int owned);

        [DllImport(Library, EntryPoint = "SWIGRegisterExceptionCallbacks_Kestrel")]
        internal static extern void SWIGRegisterExceptionCallbacks_Kestrel(
            ExceptionDelegate application, ExceptionDelegate arithmetic, ExceptionDelegate divideByZero,
            ExceptionDelegate indexOutOfRange, ExceptionDelegate invalidCast, ExceptionDelegate invalidOperation,
            ExceptionDelegate io, ExceptionDelegate nullReference, ExceptionDelegate outOfMemory,
            ExceptionDelegate overflow, ExceptionDelegate system);

        [DllImport(Library, EntryPoint = "SWIGRegisterExceptionArgumentCallbacks_Kestrel")]
        internal static extern void SWIGRegisterExceptionArgumentCallbacks_Kestrel(
            ArgumentExceptionDelegate argument, ArgumentExceptionDelegate argumentNull,
            ArgumentExceptionDelegate argumentOutOfRange);

        [DllImport(Library, EntryPoint = "LibraryExceptionRegisterCallback")]
        internal static extern void LibraryExceptionRegisterCallback(LibraryExceptionDelegate callback);

        [DllImport(Library, EntryPoint = "SWIGRegisterStringCallback_Kestrel")]
        internal static extern void SWIGRegisterStringCallback_Kestrel(StringDelegate callback);

        [DllImport(Library, EntryPoint = "SWIGRegisterWStringCallback_Kestrel")]
        internal static extern void SWIGRegisterWStringCallback_Kestrel(WStringDelegate callback);

        // ---- Library ----

        [DllImport(Library, EntryPoint = "CSharp_new_Library__SWIG_0")]
        internal static extern int new_Library__SWIG_0();
        [DllImport(Library, EntryPoint = "CSharp_delete_Library")]
        internal static extern void delete_Library(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Library_Terminate")]
        internal static extern void Library_Terminate(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Library_Initialized")]
        internal static extern uint Library_Initialized();
        [DllImport(Library, EntryPoint = "CSharp_Library_VKestrelVersion_get")]
        internal static extern IntPtr Library_VKestrelVersion_get();
        [DllImport(Library, EntryPoint = "CSharp_Library_QMXVersion_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Library_QMXVersion_get();
        [DllImport(Library, EntryPoint = "CSharp_Library_AllowRelaxedSyntax_get")]
        internal static extern uint Library_AllowRelaxedSyntax_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Library_AllowRelaxedSyntax_set")]
        internal static extern void Library_AllowRelaxedSyntax_set(HandleRef self, uint allow);
        [DllImport(Library, EntryPoint = "CSharp_Library_DefaultTempPath_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Library_DefaultTempPath_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Library_DefaultTempPath_set")]
        internal static extern void Library_DefaultTempPath_set(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string path);
        [DllImport(Library, EntryPoint = "CSharp_Library_LogParams_get")]
        internal static extern int Library_LogParams_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Library_LogParams_set")]
        internal static extern void Library_LogParams_set(HandleRef self, HandleRef logParams);

        // ---- LogParams ----

        [DllImport(Library, EntryPoint = "CSharp_new_LogParams")]
        internal static extern int new_LogParams();
        [DllImport(Library, EntryPoint = "CSharp_delete_LogParams")]
        internal static extern void delete_LogParams(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_LogParams_LogOutputFlags_get")]
        internal static extern int LogParams_LogOutputFlags_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_LogParams_LogOutputFlags_set")]
        internal static extern void LogParams_LogOutputFlags_set(HandleRef self, int flags);
        [DllImport(Library, EntryPoint = "CSharp_LogParams_LogFileName_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string LogParams_LogFileName_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_LogParams_LogFileName_set")]
        internal static extern void LogParams_LogFileName_set(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string name);
        [DllImport(Library, EntryPoint = "CSharp_LogParams_LogFormat_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string LogParams_LogFormat_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_LogParams_LogFormat_set")]
        internal static extern void LogParams_LogFormat_set(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string format);

        // Document, Page and the progress and cancel directors are declared
        // in DocumentPINVOKE.cs.

        // ---- PDFObject ----

        [DllImport(Library, EntryPoint = "CSharp_delete_PDFObject")]
        internal static extern void delete_PDFObject(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFObject_ToString")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string PDFObject_ToString(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFObject_Indirect_get")]
        internal static extern uint PDFObject_Indirect_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFObject_ID_get")]
        internal static extern int PDFObject_ID_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFObject_Generation_get")]
        internal static extern int PDFObject_Generation_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFObject_CompareTo")]
        internal static extern int PDFObject_CompareTo(HandleRef self, HandleRef other);
        [DllImport(Library, EntryPoint = "CSharp_PDFObject_SameTypeEquals")]
        internal static extern uint PDFObject_SameTypeEquals(HandleRef self, HandleRef other);
        [DllImport(Library, EntryPoint = "CSharp_PDFObject_Clone__SWIG_0")]
        internal static extern int PDFObject_Clone__SWIG_0(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFObject_Document_get")]
        internal static extern int PDFObject_Document_get(HandleRef self);

        // ---- PDFArray ----

        [DllImport(Library, EntryPoint = "CSharp_new_PDFArray__SWIG_0")]
        internal static extern int new_PDFArray__SWIG_0(HandleRef document, int indirect);
        [DllImport(Library, EntryPoint = "CSharp_new_PDFArray__SWIG_1")]
        internal static extern int new_PDFArray__SWIG_1(HandleRef neighbour, int indirect);
        [DllImport(Library, EntryPoint = "CSharp_delete_PDFArray")]
        internal static extern void delete_PDFArray(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFArray_Length_get")]
        internal static extern int PDFArray_Length_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFArray_Get")]
        internal static extern int PDFArray_Get(HandleRef self, int index);
        [DllImport(Library, EntryPoint = "CSharp_PDFArray_Add")]
        internal static extern void PDFArray_Add(HandleRef self, HandleRef value);
        [DllImport(Library, EntryPoint = "CSharp_PDFArray_RemoveAt")]
        internal static extern void PDFArray_RemoveAt(HandleRef self, int index);
        [DllImport(Library, EntryPoint = "CSharp_PDFArray_ToString")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string PDFArray_ToString(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFArrayUpcast")]
        internal static extern IntPtr PDFArrayUpcast(IntPtr derived);

        // ---- PDFDict ----

        [DllImport(Library, EntryPoint = "CSharp_new_PDFDict__SWIG_0")]
        internal static extern int new_PDFDict__SWIG_0(HandleRef document, int indirect);
        [DllImport(Library, EntryPoint = "CSharp_new_PDFDict__SWIG_1")]
        internal static extern int new_PDFDict__SWIG_1(HandleRef neighbour, int indirect);
        [DllImport(Library, EntryPoint = "CSharp_delete_PDFDict")]
        internal static extern void delete_PDFDict(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFDict_Contains__SWIG_1")]
        internal static extern uint PDFDict_Contains__SWIG_1(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string key);
        [DllImport(Library, EntryPoint = "CSharp_PDFDict_Get__SWIG_1")]
        internal static extern int PDFDict_Get__SWIG_1(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string key);
        [DllImport(Library, EntryPoint = "CSharp_PDFDict_Put__SWIG_1")]
        internal static extern void PDFDict_Put__SWIG_1(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string key, HandleRef value);
        [DllImport(Library, EntryPoint = "CSharp_PDFDict_Remove__SWIG_1")]
        internal static extern void PDFDict_Remove__SWIG_1(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string key);
        [DllImport(Library, EntryPoint = "CSharp_PDFDict_Keys_get")]
        internal static extern IntPtr PDFDict_Keys_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFDict_ToString")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string PDFDict_ToString(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFDictUpcast")]
        internal static extern IntPtr PDFDictUpcast(IntPtr derived);

        // The text forms of the other kinds: each class has its own.
        [DllImport(Library, EntryPoint = "CSharp_PDFBoolean_ToString")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string PDFBoolean_ToString(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFInteger_ToString")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string PDFInteger_ToString(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFReal_ToString")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string PDFReal_ToString(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFName_ToString")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string PDFName_ToString(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFString_ToString")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string PDFString_ToString(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFStream_ToString")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string PDFStream_ToString(HandleRef self);

        // Upcasts of the scalar kinds, and the one scalar export used.
        [DllImport(Library, EntryPoint = "CSharp_PDFBooleanUpcast")]
        internal static extern IntPtr PDFBooleanUpcast(IntPtr derived);
        [DllImport(Library, EntryPoint = "CSharp_PDFIntegerUpcast")]
        internal static extern IntPtr PDFIntegerUpcast(IntPtr derived);
        [DllImport(Library, EntryPoint = "CSharp_PDFName_Value_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string PDFName_Value_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFNameUpcast")]
        internal static extern IntPtr PDFNameUpcast(IntPtr derived);
        [DllImport(Library, EntryPoint = "CSharp_PDFRealUpcast")]
        internal static extern IntPtr PDFRealUpcast(IntPtr derived);
        [DllImport(Library, EntryPoint = "CSharp_PDFStreamUpcast")]
        internal static extern IntPtr PDFStreamUpcast(IntPtr derived);
        [DllImport(Library, EntryPoint = "CSharp_PDFStringUpcast")]
        internal static extern IntPtr PDFStringUpcast(IntPtr derived);

        // ---- geometry ----

        [DllImport(Library, EntryPoint = "CSharp_new_Rect__SWIG_0")]
        internal static extern int new_Rect__SWIG_0();
        [DllImport(Library, EntryPoint = "CSharp_new_Rect__SWIG_1")]
        internal static extern int new_Rect__SWIG_1(double x1, double y1, double x2, double y2);
        [DllImport(Library, EntryPoint = "CSharp_delete_Rect")]
        internal static extern void delete_Rect(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Rect_Width_get")]
        internal static extern double Rect_Width_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Rect_Height_get")]
        internal static extern double Rect_Height_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Rect_Intersect")]
        internal static extern int Rect_Intersect(HandleRef self, HandleRef other);
        [DllImport(Library, EntryPoint = "CSharp_Rect_Transform")]
        internal static extern int Rect_Transform(HandleRef self, HandleRef matrix);
        [DllImport(Library, EntryPoint = "CSharp_Rect_ToString")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Rect_ToString(HandleRef self);

        [DllImport(Library, EntryPoint = "CSharp_new_Point__SWIG_1")]
        internal static extern int new_Point__SWIG_1(double h, double v);
        [DllImport(Library, EntryPoint = "CSharp_delete_Point")]
        internal static extern void delete_Point(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Point_Transform")]
        internal static extern int Point_Transform(HandleRef self, HandleRef matrix);
        [DllImport(Library, EntryPoint = "CSharp_Point_ToString")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Point_ToString(HandleRef self);

        [DllImport(Library, EntryPoint = "CSharp_new_Matrix__SWIG_0")]
        internal static extern int new_Matrix__SWIG_0();
        [DllImport(Library, EntryPoint = "CSharp_new_Matrix__SWIG_1")]
        internal static extern int new_Matrix__SWIG_1(double a, double b, double c, double d, double h, double v);
        [DllImport(Library, EntryPoint = "CSharp_delete_Matrix")]
        internal static extern void delete_Matrix(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Matrix_Rotate")]
        internal static extern int Matrix_Rotate(HandleRef self, double degrees);
        [DllImport(Library, EntryPoint = "CSharp_Matrix_Scale")]
        internal static extern int Matrix_Scale(HandleRef self, double sx, double sy);
        [DllImport(Library, EntryPoint = "CSharp_Matrix_Translate")]
        internal static extern int Matrix_Translate(HandleRef self, double tx, double ty);
        [DllImport(Library, EntryPoint = "CSharp_Matrix_ToString")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Matrix_ToString(HandleRef self);

        [DllImport(Library, EntryPoint = "CSharp_new_Quad__SWIG_1")]
        internal static extern int new_Quad__SWIG_1(HandleRef topLeft, HandleRef topRight, HandleRef bottomLeft, HandleRef bottomRight);
        [DllImport(Library, EntryPoint = "CSharp_delete_Quad")]
        internal static extern void delete_Quad(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Quad_TopLeft_get")]
        internal static extern int Quad_TopLeft_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Quad_BottomRight_get")]
        internal static extern int Quad_BottomRight_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Quad_ToRect")]
        internal static extern int Quad_ToRect(HandleRef self);
    }
}
