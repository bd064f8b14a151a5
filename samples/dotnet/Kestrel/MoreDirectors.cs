// Director classes of the objects area: the procedure a walk over PDF
// objects calls, and the nozzle new stream data comes through. As with the
// other directors, only overridden methods are connected, and an exception
// an override throws reaches the caller when the export returns.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static partial class KestrelPINVOKE
    {
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate uint EnumCallDelegate(IntPtr key, IntPtr value);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate IntPtr NozzleReadDelegate(int count);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate void NozzleCloseDelegate();

        [DllImport(Library, EntryPoint = "CSharp_new_PDFObjectEnumProc")]
        internal static extern int new_PDFObjectEnumProc();
        [DllImport(Library, EntryPoint = "CSharp_delete_PDFObjectEnumProc")]
        internal static extern void delete_PDFObjectEnumProc(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFObjectEnumProc_DisposeChildren")]
        internal static extern void PDFObjectEnumProc_DisposeChildren(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_PDFObjectEnumProc_director_connect")]
        internal static extern void PDFObjectEnumProc_director_connect(HandleRef self, EnumCallDelegate call);
        [DllImport(Library, EntryPoint = "CSharp_PDFObjectEnumProc_Call")]
        internal static extern uint PDFObjectEnumProc_Call(HandleRef self, HandleRef key, HandleRef value);
        [DllImport(Library, EntryPoint = "CSharp_PDFObjectEnumProc_CallSwigExplicitPDFObjectEnumProc")]
        internal static extern uint PDFObjectEnumProc_CallSwigExplicitPDFObjectEnumProc(HandleRef self, HandleRef key, HandleRef value);

        [DllImport(Library, EntryPoint = "CSharp_new_BaseInputNozzle")]
        internal static extern int new_BaseInputNozzle();
        [DllImport(Library, EntryPoint = "CSharp_delete_BaseInputNozzle")]
        internal static extern void delete_BaseInputNozzle(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_BaseInputNozzle_DisposeChildren")]
        internal static extern void BaseInputNozzle_DisposeChildren(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_BaseInputNozzle_director_connect")]
        internal static extern void BaseInputNozzle_director_connect(HandleRef self, NozzleReadDelegate read, NozzleCloseDelegate close);
        [DllImport(Library, EntryPoint = "CSharp_BaseInputNozzle_read")]
        internal static extern IntPtr BaseInputNozzle_read(HandleRef self, int count);
        [DllImport(Library, EntryPoint = "CSharp_BaseInputNozzle_readSwigExplicitBaseInputNozzle")]
        internal static extern IntPtr BaseInputNozzle_readSwigExplicitBaseInputNozzle(HandleRef self, int count);
        [DllImport(Library, EntryPoint = "CSharp_BaseInputNozzle_close")]
        internal static extern void BaseInputNozzle_close(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_BaseInputNozzle_closeSwigExplicitBaseInputNozzle")]
        internal static extern void BaseInputNozzle_closeSwigExplicitBaseInputNozzle(HandleRef self);
    }

    /// <summary>Hears each entry of a walk over PDF objects (a dictionary's keys and values,
    /// a document's indirect objects): override Call. The key and value arrive as proxies of
    /// their own classes (PDFName, PDFDict, ...), disposed after the call; a null stands for an
    /// absent one.</summary>
    public partial class PDFObjectEnumProc : NativeProxy
    {
        private KestrelPINVOKE.EnumCallDelegate call;

        internal PDFObjectEnumProc(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private PDFObjectEnumProc(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A procedure the library calls back.</summary>
        public PDFObjectEnumProc() : this(Handover.Construct(KestrelPINVOKE.new_PDFObjectEnumProc(), "PDFObjectEnumProc"))
        {
            // A failed override stops the walk.
            if (Director.Overrides(this, typeof(PDFObjectEnumProc), "Call", typeof(PDFObject), typeof(PDFObject)))
                call = (key, value) => Director.Guard(() =>
                {
                    using (PDFObject k = Typed(key))
                    using (PDFObject v = Typed(value))
                        return Call(k, v) ? 1u : 0u;
                }, 0u);
            KestrelPINVOKE.PDFObjectEnumProc_director_connect(CPtr, call);
            PendingException.ThrowIfPending();
        }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_PDFObjectEnumProc(handle); }

        // An object the call was given, as the proxy of its own class.
        private static PDFObject Typed(IntPtr given)
        {
            if (given == IntPtr.Zero) return null;
            using (var raw = new PDFObject(given, true)) return PDFObject.fromCPtr(raw);
        }

        /// <summary>True goes on with the walk; the default stops it.</summary>
        public virtual bool Call(PDFObject key, PDFObject value)
        {
            return Native.Checked(KestrelPINVOKE.PDFObjectEnumProc_CallSwigExplicitPDFObjectEnumProc(CPtr, getCPtr(key), getCPtr(value))) != 0;
        }

        /// <summary>Calls the procedure as the library would: an override runs.</summary>
        public bool Invoke(PDFObject key, PDFObject value)
        {
            return Native.Checked(KestrelPINVOKE.PDFObjectEnumProc_Call(CPtr, getCPtr(key), getCPtr(value))) != 0;
        }

        /// <summary>Disposes the objects the procedure made.</summary>
        public void DisposeChildren()
        {
            KestrelPINVOKE.PDFObjectEnumProc_DisposeChildren(CPtr);
            PendingException.ThrowIfPending();
        }
    }

    /// <summary>How a stream's data is read.</summary>
    public enum StreamMode
    {
        /// <summary>With every filter undone.</summary>
        Decoded = 1,
        /// <summary>The bytes as stored.</summary>
        Raw = 2,
    }

    /// <summary>Supplies the bytes of new stream data: override Read to answer the next bytes
    /// (an empty answer ends the data, as the default does) and Close to hear the end.</summary>
    public partial class BaseInputNozzle : NativeProxy
    {
        private KestrelPINVOKE.NozzleReadDelegate read;
        private KestrelPINVOKE.NozzleCloseDelegate close;
        // The last answer: the library copies it during the call.
        private ByteVector lastRead;

        internal BaseInputNozzle(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private BaseInputNozzle(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A nozzle the library calls back.</summary>
        public BaseInputNozzle() : this(Handover.Construct(KestrelPINVOKE.new_BaseInputNozzle(), "BaseInputNozzle"))
        {
            Type me = typeof(BaseInputNozzle);
            if (Director.Overrides(this, me, "Read", typeof(int)))
                read = count => Director.Guard(() => Answer(Read(count)), IntPtr.Zero);
            if (Director.Overrides(this, me, "Close")) close = () => Director.Guard(Close);
            KestrelPINVOKE.BaseInputNozzle_director_connect(CPtr, read, close);
            PendingException.ThrowIfPending();
        }

        internal override void Delete(HandleRef handle)
        {
            KestrelPINVOKE.delete_BaseInputNozzle(handle);
            if (lastRead != null) lastRead.Dispose();
        }

        private IntPtr Answer(byte[] bytes)
        {
            if (lastRead != null) lastRead.Dispose();
            lastRead = new ByteVector();
            int n = bytes == null ? 0 : bytes.Length;
            lastRead.Resize(n);
            if (n > 0) Marshal.Copy(bytes, 0, lastRead.Storage, n);
            return getCPtr(lastRead).Handle;
        }

        private static byte[] Bytes(IntPtr vector)
        {
            PendingException.ThrowIfPending();
            if (vector == IntPtr.Zero) return new byte[0];
            using (ByteVector v = ByteVector.Taken(vector)) return v.ToArray();
        }

        /// <summary>The next bytes, as many as the nozzle likes; empty at the end.</summary>
        public virtual byte[] Read(int count)
        {
            return Bytes(KestrelPINVOKE.BaseInputNozzle_readSwigExplicitBaseInputNozzle(CPtr, count));
        }

        /// <summary>The data is complete.</summary>
        public virtual void Close()
        {
            KestrelPINVOKE.BaseInputNozzle_closeSwigExplicitBaseInputNozzle(CPtr);
            PendingException.ThrowIfPending();
        }

        /// <summary>Reads as the library would: an override runs.</summary>
        public byte[] ReadNext(int count) { return Bytes(KestrelPINVOKE.BaseInputNozzle_read(CPtr, count)); }

        /// <summary>Closes as the library would: an override runs.</summary>
        public void CloseNow()
        {
            KestrelPINVOKE.BaseInputNozzle_close(CPtr);
            PendingException.ThrowIfPending();
        }

        /// <summary>Disposes the objects the nozzle made.</summary>
        public void DisposeChildren()
        {
            KestrelPINVOKE.BaseInputNozzle_DisposeChildren(CPtr);
            PendingException.ThrowIfPending();
        }
    }
}
