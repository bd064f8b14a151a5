// The base of every proxy: the native pointer and whether this proxy owns
// the object behind it. An owning proxy frees the object through its class's
// delete_ export when disposed (or, as a last resort, when finalized).
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    /// <summary>The base of every proxy: Dispose frees the native object the proxy owns;
    /// any use of a disposed proxy throws ObjectDisposedException.</summary>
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
        // A disposed argument is refused as the disposed object it is.
        internal static HandleRef getCPtr(NativeProxy proxy)
        {
            return proxy == null ? new HandleRef(null, IntPtr.Zero) : proxy.CPtr;
        }

        // The handle the class's exports take; a disposed proxy cannot pass it.
        internal HandleRef CPtr { get { ThrowIfDisposed(); return swigCPtr; } }

        // A derived class's own pointer, refused once the proxy is disposed.
        internal HandleRef Live(HandleRef own)
        {
            ThrowIfDisposed();
            return own;
        }

        /// <summary>Throws ObjectDisposedException once the proxy is disposed.</summary>
        protected void ThrowIfDisposed()
        {
            if (swigCPtr.Handle == IntPtr.Zero) throw new ObjectDisposedException(GetType().Name);
        }

        // The native object this one is part of, kept alive as long as the
        // part's proxy is.
        internal NativeProxy Owner;

        /// <summary>True when this proxy frees the native object.</summary>
        public bool OwnsNativeObject { get { return swigCMemOwn; } }

        /// <summary>Gets the is disposed.</summary>
        public bool IsDisposed { get { return swigCPtr.Handle == IntPtr.Zero; } }

        /// <summary>~native proxy.</summary>
        ~NativeProxy()
        {
            Dispose(false);
        }

        /// <summary>Dispose.</summary>
        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        /// <summary>Dispose.</summary>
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
