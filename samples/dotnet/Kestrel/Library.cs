// Library: started on a thread before anything else is used there, and
// terminated (or disposed) on the same thread.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    /// <summary>The library's Library; Dispose frees the native object the proxy owns.</summary>
    public partial class Library : NativeProxy
    {
        internal Library(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private Library(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A new Library, owned by its proxy.</summary>
        public Library() : this(Handover.Construct(KestrelPINVOKE.new_Library__SWIG_0(), "Library")) { }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_Library(handle); }

        /// <summary>Terminate.</summary>
        public void Terminate()
        {
            KestrelPINVOKE.Library_Terminate(CPtr);
            PendingException.ThrowIfPending();
        }

        /// <summary>Whether a library is initialized on the calling thread.</summary>
        public static bool Initialized
        {
            get
            {
                bool result = KestrelPINVOKE.Library_Initialized() != 0;
                PendingException.ThrowIfPending();
                return result;
            }
        }

        /// <summary>Gets the vkestrel version.</summary>
        public static string VKestrelVersion
        {
            get
            {
                string result = StringHelper.Take(KestrelPINVOKE.Library_VKestrelVersion_get());
                PendingException.ThrowIfPending();
                return result;
            }
        }

        /// <summary>Gets the qmxversion.</summary>
        public static string QMXVersion
        {
            get
            {
                string result = KestrelPINVOKE.Library_QMXVersion_get();
                PendingException.ThrowIfPending();
                return result;
            }
        }

        /// <summary>Gets or sets the allow relaxed syntax.</summary>
        public bool AllowRelaxedSyntax
        {
            get
            {
                bool result = KestrelPINVOKE.Library_AllowRelaxedSyntax_get(CPtr) != 0;
                PendingException.ThrowIfPending();
                return result;
            }
            set
            {
                KestrelPINVOKE.Library_AllowRelaxedSyntax_set(CPtr, value ? 1u : 0u);
                PendingException.ThrowIfPending();
            }
        }

        /// <summary>Null means the engine's default.</summary>
        public string DefaultTempPath
        {
            get
            {
                string result = KestrelPINVOKE.Library_DefaultTempPath_get(CPtr);
                PendingException.ThrowIfPending();
                return result;
            }
            set
            {
                KestrelPINVOKE.Library_DefaultTempPath_set(CPtr, value);
                PendingException.ThrowIfPending();
            }
        }

        /// <summary>A copy; set it back to change the library's.</summary>
        public LogParams LogParams
        {
            get { return Handover.Take<LogParams>(KestrelPINVOKE.Library_LogParams_get(CPtr)); }
            set
            {
                KestrelPINVOKE.Library_LogParams_set(CPtr, getCPtr(value));
                PendingException.ThrowIfPending();
            }
        }
    }

    /// <summary>The library's LogParams; Dispose frees the native object the proxy owns.</summary>
    public partial class LogParams : NativeProxy
    {
        internal LogParams(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private LogParams(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A new LogParams, owned by its proxy.</summary>
        public LogParams() : this(Handover.Construct(KestrelPINVOKE.new_LogParams(), "LogParams")) { }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_LogParams(handle); }

        /// <summary>Gets or sets the log output flags.</summary>
        public int LogOutputFlags
        {
            get
            {
                int result = KestrelPINVOKE.LogParams_LogOutputFlags_get(CPtr);
                PendingException.ThrowIfPending();
                return result;
            }
            set
            {
                KestrelPINVOKE.LogParams_LogOutputFlags_set(CPtr, value);
                PendingException.ThrowIfPending();
            }
        }

        /// <summary>Gets or sets the log file name.</summary>
        public string LogFileName
        {
            get
            {
                string result = KestrelPINVOKE.LogParams_LogFileName_get(CPtr);
                PendingException.ThrowIfPending();
                return result;
            }
            set
            {
                KestrelPINVOKE.LogParams_LogFileName_set(CPtr, value);
                PendingException.ThrowIfPending();
            }
        }

        /// <summary>Gets or sets the log format.</summary>
        public string LogFormat
        {
            get
            {
                string result = KestrelPINVOKE.LogParams_LogFormat_get(CPtr);
                PendingException.ThrowIfPending();
                return result;
            }
            set
            {
                KestrelPINVOKE.LogParams_LogFormat_set(CPtr, value);
                PendingException.ThrowIfPending();
            }
        }
    }
}
