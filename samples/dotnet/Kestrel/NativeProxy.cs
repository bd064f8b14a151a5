// The base of every proxy: the native pointer and whether this proxy owns
// the object behind it. An owning proxy frees the object through its class's
// delete_ export when disposed (or, as a last resort, when finalized).
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    public abstract class NativeProxy : IDisposable
    {
        private HandleRef swigCPtr;
        private bool swigCMemOwn;

        internal NativeProxy(IntPtr cPtr, bool owned)
        {
            swigCPtr = new HandleRef(this, cPtr);
            swigCMemOwn = owned;
        }

        // The handle to pass to an export; a null proxy passes a null pointer,
        // which the library reports as an argument-null exception.
        internal static HandleRef getCPtr(NativeProxy proxy)
        {
            return proxy == null ? new HandleRef(null, IntPtr.Zero) : proxy.swigCPtr;
        }

        internal HandleRef CPtr { get { return swigCPtr; } }

        // The native object this one is part of, kept alive as long as the
        // part's proxy is.
        internal NativeProxy Owner;

        // True when this proxy frees the native object.
        public bool OwnsNativeObject { get { return swigCMemOwn; } }

        public bool IsDisposed { get { return swigCPtr.Handle == IntPtr.Zero; } }

        ~NativeProxy()
        {
            Dispose(false);
        }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        protected virtual void Dispose(bool disposing)
        {
            lock (this)
            {
                if (swigCPtr.Handle == IntPtr.Zero) return;
                HandleRef handle = swigCPtr;
                bool owned = swigCMemOwn;
                swigCMemOwn = false;
                swigCPtr = new HandleRef(null, IntPtr.Zero);
                if (!owned) return;
                Delete(handle);
                // A finalizer has nobody to report to; Dispose does report.
                if (disposing) PendingException.ThrowIfPending();
                else PendingException.Clear();
            }
        }

        // Calls the class's delete_ export.
        internal abstract void Delete(HandleRef handle);
    }
}
