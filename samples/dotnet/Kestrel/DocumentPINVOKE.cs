// The P/Invoke declarations of Document, Page, ProgressMonitor and
// CancelProc. Wide strings cross as BSTRs: those the binding passes are
// made and freed by the runtime, those the library returns are freed by the
// runtime once read.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static partial class KestrelPINVOKE
    {
        // ---- Document: making, opening, saving, closing ----

        [DllImport(Library, EntryPoint = "CSharp_new_Document__SWIG_0")]
        internal static extern int new_Document__SWIG_0();
        [DllImport(Library, EntryPoint = "CSharp_new_Document__SWIG_1")]
        internal static extern int new_Document__SWIG_1([MarshalAs(UnmanagedType.BStr)] string path);
        [DllImport(Library, EntryPoint = "CSharp_new_Document__SWIG_2")]
        internal static extern int new_Document__SWIG_2([MarshalAs(UnmanagedType.BStr)] string path,
                                                        [MarshalAs(UnmanagedType.BStr)] string password,
                                                        int operation, int flag);
        [DllImport(Library, EntryPoint = "CSharp_delete_Document")]
        internal static extern void delete_Document(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Document_Close")]
        internal static extern void Document_Close(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Document_Save__SWIG_0")]
        internal static extern void Document_Save__SWIG_0(HandleRef self, int flags, [MarshalAs(UnmanagedType.BStr)] string path);
        [DllImport(Library, EntryPoint = "CSharp_Document_Save__SWIG_1")]
        internal static extern void Document_Save__SWIG_1(HandleRef self, int flags, [MarshalAs(UnmanagedType.BStr)] string path,
                                                          HandleRef monitor, HandleRef cancel);
        [DllImport(Library, EntryPoint = "CSharp_Document_Save__SWIG_2")]
        internal static extern void Document_Save__SWIG_2(HandleRef self, int flags);
        [DllImport(Library, EntryPoint = "CSharp_Document_Save__SWIG_3")]
        internal static extern void Document_Save__SWIG_3(HandleRef self, int flags, HandleRef monitor, HandleRef cancel);

        // ---- Document: properties ----

        [DllImport(Library, EntryPoint = "CSharp_Document_NumPages_get")]
        internal static extern int Document_NumPages_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Document_MajorVersion_get")]
        internal static extern short Document_MajorVersion_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Document_VersionString_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Document_VersionString_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Document_FileName_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Document_FileName_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Document_IsModified_get")]
        internal static extern uint Document_IsModified_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Document_PermissionFlags_get")]
        internal static extern int Document_PermissionFlags_get(HandleRef self);

        // ---- Document: the information dictionary and XMP ----

        [DllImport(Library, EntryPoint = "CSharp_Document_Title_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Document_Title_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Document_Title_set")]
        internal static extern void Document_Title_set(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string value);
        [DllImport(Library, EntryPoint = "CSharp_Document_Author_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Document_Author_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Document_Author_set")]
        internal static extern void Document_Author_set(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string value);
        [DllImport(Library, EntryPoint = "CSharp_Document_Subject_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Document_Subject_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Document_Subject_set")]
        internal static extern void Document_Subject_set(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string value);
        [DllImport(Library, EntryPoint = "CSharp_Document_Keywords_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Document_Keywords_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Document_Keywords_set")]
        internal static extern void Document_Keywords_set(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string value);
        [DllImport(Library, EntryPoint = "CSharp_Document_Creator_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Document_Creator_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Document_Creator_set")]
        internal static extern void Document_Creator_set(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string value);
        [DllImport(Library, EntryPoint = "CSharp_Document_Producer_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Document_Producer_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Document_Producer_set")]
        internal static extern void Document_Producer_set(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string value);
        [DllImport(Library, EntryPoint = "CSharp_Document_GetInfo")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Document_GetInfo(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string key);
        [DllImport(Library, EntryPoint = "CSharp_Document_SetInfo")]
        internal static extern void Document_SetInfo(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string key,
                                                     [MarshalAs(UnmanagedType.BStr)] string value);
        [DllImport(Library, EntryPoint = "CSharp_Document_InfoDict_get")]
        internal static extern int Document_InfoDict_get(HandleRef self);

        // ---- Document: security ----

        [DllImport(Library, EntryPoint = "CSharp_Document_Secure__SWIG_1")]
        internal static extern void Document_Secure__SWIG_1(HandleRef self, int permissions,
                                                            [MarshalAs(UnmanagedType.BStr)] string owner,
                                                            [MarshalAs(UnmanagedType.BStr)] string user, int type);
        [DllImport(Library, EntryPoint = "CSharp_Document_Unsecure")]
        internal static extern void Document_Unsecure(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Document_PermRequest__SWIG_0")]
        internal static extern uint Document_PermRequest__SWIG_0(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string password,
                                                                 int operation);
        [DllImport(Library, EntryPoint = "CSharp_Document_PermRequest__SWIG_1")]
        internal static extern uint Document_PermRequest__SWIG_1(HandleRef self, int operation);

        // ---- Document: the page list ----

        [DllImport(Library, EntryPoint = "CSharp_Document_GetPage")]
        internal static extern int Document_GetPage(HandleRef self, int index);
        [DllImport(Library, EntryPoint = "CSharp_Document_CreatePage")]
        internal static extern int Document_CreatePage(HandleRef self, int index, HandleRef mediaBox);
        [DllImport(Library, EntryPoint = "CSharp_Document_DeletePages")]
        internal static extern void Document_DeletePages(HandleRef self, int firstPage, int lastPage);
        [DllImport(Library, EntryPoint = "CSharp_Document_MovePage")]
        internal static extern void Document_MovePage(HandleRef self, int afterPage, int page);
        [DllImport(Library, EntryPoint = "CSharp_Document_InsertPages")]
        internal static extern void Document_InsertPages(HandleRef self, int afterPage, HandleRef source, int sourceFirstPage,
                                                         int pageCount, int flags);

        // ---- Page ----

        [DllImport(Library, EntryPoint = "CSharp_delete_Page")]
        internal static extern void delete_Page(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Page_MediaBox_get")]
        internal static extern int Page_MediaBox_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Page_MediaBox_set")]
        internal static extern void Page_MediaBox_set(HandleRef self, HandleRef rect);
        [DllImport(Library, EntryPoint = "CSharp_Page_CropBox_get")]
        internal static extern int Page_CropBox_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Page_CropBox_set")]
        internal static extern void Page_CropBox_set(HandleRef self, HandleRef rect);
        [DllImport(Library, EntryPoint = "CSharp_Page_Rotation_get")]
        internal static extern int Page_Rotation_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Page_Rotation_set")]
        internal static extern void Page_Rotation_set(HandleRef self, int rotation);
        [DllImport(Library, EntryPoint = "CSharp_Page_PageNumber_get")]
        internal static extern int Page_PageNumber_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Page_PDFDict_get")]
        internal static extern int Page_PDFDict_get(HandleRef self);

        // ---- ProgressMonitor ----

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate void MonitorVoidDelegate();
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate void MonitorIntInDelegate(int value);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate int MonitorIntOutDelegate();
        // The BSTR stays the library's: it frees it after the call.
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate void MonitorTextDelegate(IntPtr text);

        [DllImport(Library, EntryPoint = "CSharp_new_ProgressMonitor")]
        internal static extern int new_ProgressMonitor();
        [DllImport(Library, EntryPoint = "CSharp_delete_ProgressMonitor")]
        internal static extern void delete_ProgressMonitor(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_ProgressMonitor_director_connect")]
        internal static extern void ProgressMonitor_director_connect(
            HandleRef self, MonitorVoidDelegate begin, MonitorVoidDelegate end, MonitorIntInDelegate setDuration,
            MonitorIntInDelegate setCurrentValue, MonitorIntOutDelegate getDuration, MonitorIntOutDelegate getCurrentValue,
            MonitorTextDelegate setText);
        [DllImport(Library, EntryPoint = "CSharp_ProgressMonitor_BeginOperationSwigExplicitProgressMonitor")]
        internal static extern void ProgressMonitor_BeginOperationSwigExplicitProgressMonitor(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_ProgressMonitor_EndOperationSwigExplicitProgressMonitor")]
        internal static extern void ProgressMonitor_EndOperationSwigExplicitProgressMonitor(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_ProgressMonitor_SetDurationSwigExplicitProgressMonitor")]
        internal static extern void ProgressMonitor_SetDurationSwigExplicitProgressMonitor(HandleRef self, int value);
        [DllImport(Library, EntryPoint = "CSharp_ProgressMonitor_SetCurrentValueSwigExplicitProgressMonitor")]
        internal static extern void ProgressMonitor_SetCurrentValueSwigExplicitProgressMonitor(HandleRef self, int value);
        [DllImport(Library, EntryPoint = "CSharp_ProgressMonitor_GetDurationSwigExplicitProgressMonitor")]
        internal static extern int ProgressMonitor_GetDurationSwigExplicitProgressMonitor(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_ProgressMonitor_GetCurrentValueSwigExplicitProgressMonitor")]
        internal static extern int ProgressMonitor_GetCurrentValueSwigExplicitProgressMonitor(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_ProgressMonitor_SetTextSwigExplicitProgressMonitor")]
        internal static extern void ProgressMonitor_SetTextSwigExplicitProgressMonitor(HandleRef self,
                                                                                     [MarshalAs(UnmanagedType.BStr)] string text);

        // ---- CancelProc ----

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate uint CancelCallDelegate();

        [DllImport(Library, EntryPoint = "CSharp_new_CancelProc")]
        internal static extern int new_CancelProc();
        [DllImport(Library, EntryPoint = "CSharp_delete_CancelProc")]
        internal static extern void delete_CancelProc(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_CancelProc_director_connect")]
        internal static extern void CancelProc_director_connect(HandleRef self, CancelCallDelegate call);
        [DllImport(Library, EntryPoint = "CSharp_CancelProc_CallSwigExplicitCancelProc")]
        internal static extern uint CancelProc_CallSwigExplicitCancelProc(HandleRef self);
    }
}
