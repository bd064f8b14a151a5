// Exceptions the library leaves pending while an export runs. Its callbacks
// only record them (nothing may be thrown through native frames); the
// wrapper throws the recorded exception once the export has returned.
using System;
using System.IO;
using System.Runtime.InteropServices;

namespace Kestrel
{
    /// <summary>An error of the engine: its message, the engine's error code, the title
    /// (often the file it concerns) and any additional information.</summary>
    public class KestrelLibraryException : ApplicationException
    {
        /// <summary>The engine's code for a file that does not exist; such an error reaches
        /// .NET as a FileNotFoundException whose inner exception is this one.</summary>
        public const int FileNotFoundCode = 0x40010008;

        /// <summary>The engine's code for a file that could not be opened.</summary>
        public const int FileOpenCode = 0x40010003;

        /// <summary>The engine's code for a document that needs a password it was not given.</summary>
        public const int NeedPasswordCode = 0x40040003;

        /// <summary>Gets the error code.</summary>
        public int ErrorCode { get; private set; }
        /// <summary>Gets the title.</summary>
        public string Title { get; private set; }
        /// <summary>Gets the additional information.</summary>
        public string AdditionalInformation { get; private set; }

        /// <summary>A new KestrelLibraryException, owned by its proxy.</summary>
        public KestrelLibraryException(string message, int errorCode, string title, string additionalInformation)
            : base(message)
        {
            ErrorCode = errorCode;
            Title = title;
            AdditionalInformation = additionalInformation;
        }

        // The engine's error as .NET code expects it: a missing file is a
        // FileNotFoundException (the engine's error inside it), a missing or
        // refused password a KestrelPasswordException.
        internal static Exception Make(string message, int code, string title, string info)
        {
            if (code == NeedPasswordCode) return new KestrelPasswordException(message, code, title, info);
            var e = new KestrelLibraryException(message, code, title, info);
            // Some readers report a missing file only as one they could not open.
            bool missing = code == FileNotFoundCode ||
                (code == FileOpenCode && !string.IsNullOrEmpty(title) && !File.Exists(title) && !Directory.Exists(title));
            if (missing) return new FileNotFoundException(message, title, e);
            return e;
        }
    }

    /// <summary>A document that needs a password, opened without one or with a wrong one.
    /// ErrorCode is the engine's code for a needed password; Title names the file.</summary>
    public class KestrelPasswordException : KestrelLibraryException
    {
        /// <summary>The error, with the engine's code and the file it concerns.</summary>
        public KestrelPasswordException(string message, int errorCode, string title, string additionalInformation)
            : base(message, errorCode, title, additionalInformation) { }
    }

    internal static class PendingException
    {
        [ThreadStatic] private static Exception pending;
        [ThreadStatic] private static int count;
        // The first exception a .NET override threw while the library
        // called it back during the current export.
        [ThreadStatic] private static Exception fromCallback;

        // Kept in fields so the collector never frees the native thunks.
        private static readonly KestrelPINVOKE.ExceptionDelegate[] exceptionCallbacks =
        {
            m => Set(Application(Text(m))),
            m => Set(new ArithmeticException(Text(m))),
            m => Set(new DivideByZeroException(Text(m))),
            m => Set(new IndexOutOfRangeException(Text(m))),
            m => Set(new InvalidCastException(Text(m))),
            m => Set(new InvalidOperationException(Text(m))),
            m => Set(new IOException(Text(m))),
            m => Set(new NullReferenceException(Text(m))),
            m => Set(new OutOfMemoryException(Text(m))),
            m => Set(new OverflowException(Text(m))),
            m => Set(new SystemException(Text(m))),
        };

        private static readonly KestrelPINVOKE.ArgumentExceptionDelegate[] argumentCallbacks =
        {
            (m, p) => Set(new ArgumentException(Text(m), TextOrNull(p))),
            (m, p) => Set(new ArgumentNullException(TextOrNull(p), Text(m))),
            // An index error of a vector comes without a message: .NET
            // then gives its own.
            (m, p) => Set(new ArgumentOutOfRangeException(TextOrNull(p), TextOrNull(m))),
        };

        private static readonly KestrelPINVOKE.LibraryExceptionDelegate libraryCallback =
            (text, code, title, info) => Set(KestrelLibraryException.Make(
                Text(text), code, Marshal.PtrToStringBSTR(title), Marshal.PtrToStringBSTR(info)));

        internal static void Register()
        {
            var e = exceptionCallbacks;
            KestrelPINVOKE.SWIGRegisterExceptionCallbacks_Kestrel(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10]);
            var a = argumentCallbacks;
            KestrelPINVOKE.SWIGRegisterExceptionArgumentCallbacks_Kestrel(a[0], a[1], a[2]);
            KestrelPINVOKE.LibraryExceptionRegisterCallback(libraryCallback);
        }

        // The library's own index errors are the ArgumentOutOfRangeException
        // .NET code expects of an index, a missing file to attach the
        // FileNotFoundException.
        private static Exception Application(string message)
        {
            if (message == "Index out of range") return new ArgumentOutOfRangeException("index", message);
            // A file to attach that is not there.
            if (message == "The file to attach is invalid or doesn't exist.") return new FileNotFoundException(message);
            return new ApplicationException(message);
        }

        // The library's narrow texts are in the Windows ANSI code page.
        private static string Text(IntPtr text) { return AnsiText.FromNative(text) ?? ""; }
        private static string TextOrNull(IntPtr text) { return AnsiText.FromNative(text); }

        private static void Set(Exception e)
        {
            // The library promises one exception per call; a second one is
            // kept as evidence of a broken promise rather than lost.
            if (count++ == 0) pending = e;
        }

        internal static void SetFromCallback(Exception e)
        {
            if (fromCallback == null) fromCallback = e;
        }

        internal static bool Pending { get { return count != 0 || fromCallback != null; } }

        // Throws what the last export left pending, if anything.
        internal static void ThrowIfPending()
        {
            Exception e = Take();
            if (e != null) throw e;
        }

        // What is pending, taken; null when nothing is.
        // An override's own exception comes first: whatever the library
        // raised after it is most likely its consequence.
        internal static Exception Take()
        {
            if (fromCallback != null)
            {
                Exception own = fromCallback;
                Clear();
                return own;
            }
            if (count == 0) return null;
            Exception e = pending;
            int raised = count;
            pending = null;
            count = 0;
            if (raised > 1)
                return new InvalidOperationException(
                    string.Format("The library raised {0} exceptions in one call; the first is the inner exception", raised), e);
            return e;
        }

        // Forgets what is pending (a finalizer has nobody to report to).
        internal static void Clear()
        {
            pending = null;
            count = 0;
            fromCallback = null;
        }
    }
}
