// .NET strings the library builds for its narrow string results: the
// callback wraps the decoded text in a GC handle, the export returns that
// handle unchanged, and the wrapper takes the string back out of it.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static class StringHelper
    {
        private static readonly KestrelPINVOKE.StringDelegate stringCallback =
            text => GCHandle.ToIntPtr(GCHandle.Alloc(AnsiText.FromNative(text) ?? ""));

        // Registered as the library expects; it never calls it.
        private static readonly KestrelPINVOKE.WStringDelegate wstringCallback =
            text => GCHandle.ToIntPtr(GCHandle.Alloc(Marshal.PtrToStringUni(text) ?? ""));

        internal static void Register()
        {
            KestrelPINVOKE.SWIGRegisterStringCallback_Kestrel(stringCallback);
            KestrelPINVOKE.SWIGRegisterWStringCallback_Kestrel(wstringCallback);
        }

        // The string behind a handle the string callback made; null for the
        // null result of a failed call.
        internal static string Take(IntPtr handle)
        {
            if (handle == IntPtr.Zero) return null;
            GCHandle h = GCHandle.FromIntPtr(handle);
            var text = (string)h.Target;
            h.Free();
            return text;
        }
    }
}
