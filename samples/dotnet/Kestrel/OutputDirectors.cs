// The remaining directors: the procedures printing and drawing call with
// their progress or to ask whether to stop, and the nozzle a stream's data
// goes out through. Their exports are declared from the library's
// declarations (Binding.g.cs); the delegates are handed over as function
// pointers and kept in fields while the object lives.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static partial class KestrelPINVOKE
    {
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate uint BoolOutDelegate();
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate void RenderProgressDelegate(float progress, IntPtr text, int stage);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate void PrintProgressDelegate(int page, int total, float progress, IntPtr text, int stage);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate void BytesInDelegate(IntPtr data);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate void VoidDelegate();

        internal static IntPtr Pointer(Delegate d) { return d == null ? IntPtr.Zero : Marshal.GetFunctionPointerForDelegate(d); }
    }

    /// <summary>Asked now and then while a document prints whether to stop: override Call.</summary>
    public partial class PrintCancelProc : NativeProxy
    {
        private KestrelPINVOKE.BoolOutDelegate call;

        internal PrintCancelProc(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private PrintCancelProc(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A procedure the library calls back.</summary>
        public PrintCancelProc() : this(Handover.Construct(KestrelPINVOKE.new_PrintCancelProc(), "PrintCancelProc"))
        {
            // A failed override cancels.
            if (Director.Overrides(this, typeof(PrintCancelProc), "Call"))
                call = () => Director.Guard(() => Call() ? 1u : 0u, 1u);
            KestrelPINVOKE.PrintCancelProc_director_connect(CPtr, KestrelPINVOKE.Pointer(call));
            PendingException.ThrowIfPending();
        }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_PrintCancelProc(handle); }

        /// <summary>True stops the printing; the default never does.</summary>
        public virtual bool Call() { return Native.Checked(KestrelPINVOKE.PrintCancelProc_CallSwigExplicitPrintCancelProc(CPtr)) != 0; }

        /// <summary>Asks as the library would: an override runs.</summary>
        public bool Invoke() { return Native.Checked(KestrelPINVOKE.PrintCancelProc_Call(CPtr)) != 0; }

        /// <summary>Disposes the objects the procedure made.</summary>
        public void DisposeChildren() { KestrelPINVOKE.PrintCancelProc_DisposeChildren(CPtr); PendingException.ThrowIfPending(); }
    }

    /// <summary>Hears the progress of a drawing (0 to 1, a text and a stage): override Call.</summary>
    public partial class RenderProgressProc : NativeProxy
    {
        private KestrelPINVOKE.RenderProgressDelegate call;

        internal RenderProgressProc(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private RenderProgressProc(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A procedure the library calls back.</summary>
        public RenderProgressProc() : this(Handover.Construct(KestrelPINVOKE.new_RenderProgressProc(), "RenderProgressProc"))
        {
            if (Director.Overrides(this, typeof(RenderProgressProc), "Call", typeof(float), typeof(string), typeof(int)))
                call = (progress, text, stage) => Director.Guard(() => Call(progress, Marshal.PtrToStringBSTR(text), stage));
            KestrelPINVOKE.RenderProgressProc_director_connect(CPtr, KestrelPINVOKE.Pointer(call));
            PendingException.ThrowIfPending();
        }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_RenderProgressProc(handle); }

        /// <summary>One step of the drawing; the default does nothing.</summary>
        public virtual void Call(float progress, string text, int stage)
        {
            KestrelPINVOKE.RenderProgressProc_CallSwigExplicitRenderProgressProc(CPtr, progress, text, stage);
            PendingException.ThrowIfPending();
        }

        /// <summary>Reports as the library would: an override runs.</summary>
        public void Invoke(float progress, string text, int stage)
        {
            KestrelPINVOKE.RenderProgressProc_Call(CPtr, progress, text, stage);
            PendingException.ThrowIfPending();
        }

        /// <summary>Disposes the objects the procedure made.</summary>
        public void DisposeChildren() { KestrelPINVOKE.RenderProgressProc_DisposeChildren(CPtr); PendingException.ThrowIfPending(); }
    }

    /// <summary>Hears the progress of printing (page, pages, 0 to 1, a text and a stage): override Call.</summary>
    public partial class PrintProgressProc : NativeProxy
    {
        private KestrelPINVOKE.PrintProgressDelegate call;

        internal PrintProgressProc(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private PrintProgressProc(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A procedure the library calls back.</summary>
        public PrintProgressProc() : this(Handover.Construct(KestrelPINVOKE.new_PrintProgressProc(), "PrintProgressProc"))
        {
            if (Director.Overrides(this, typeof(PrintProgressProc), "Call", typeof(int), typeof(int), typeof(float), typeof(string), typeof(int)))
                call = (page, total, progress, text, stage) =>
                    Director.Guard(() => Call(page, total, progress, Marshal.PtrToStringBSTR(text), stage));
            KestrelPINVOKE.PrintProgressProc_director_connect(CPtr, KestrelPINVOKE.Pointer(call));
            PendingException.ThrowIfPending();
        }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_PrintProgressProc(handle); }

        /// <summary>One step of the printing; the default does nothing.</summary>
        public virtual void Call(int page, int total, float progress, string text, int stage)
        {
            KestrelPINVOKE.PrintProgressProc_CallSwigExplicitPrintProgressProc(CPtr, page, total, progress, text, stage);
            PendingException.ThrowIfPending();
        }

        /// <summary>Reports as the library would: an override runs.</summary>
        public void Invoke(int page, int total, float progress, string text, int stage)
        {
            KestrelPINVOKE.PrintProgressProc_Call(CPtr, page, total, progress, text, stage);
            PendingException.ThrowIfPending();
        }

        /// <summary>Disposes the objects the procedure made.</summary>
        public void DisposeChildren() { KestrelPINVOKE.PrintProgressProc_DisposeChildren(CPtr); PendingException.ThrowIfPending(); }
    }

    /// <summary>Takes the bytes a stream's data or a plate goes out as: override Write (each
    /// call's bytes are the caller's during the call only) and Close.</summary>
    public partial class BaseOutputNozzle : NativeProxy
    {
        private KestrelPINVOKE.BytesInDelegate write;
        private KestrelPINVOKE.VoidDelegate close;

        internal BaseOutputNozzle(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private BaseOutputNozzle(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A nozzle the library calls back.</summary>
        public BaseOutputNozzle() : this(Handover.Construct(KestrelPINVOKE.new_BaseOutputNozzle(), "BaseOutputNozzle"))
        {
            Type me = typeof(BaseOutputNozzle);
            if (Director.Overrides(this, me, "Write", typeof(byte[])))
                write = data => Director.Guard(() =>
                {
                    using (var bytes = new ByteVector(data, false)) Write(bytes.ToArray());
                });
            if (Director.Overrides(this, me, "Close")) close = () => Director.Guard(Close);
            KestrelPINVOKE.BaseOutputNozzle_director_connect(CPtr, KestrelPINVOKE.Pointer(write), KestrelPINVOKE.Pointer(close));
            PendingException.ThrowIfPending();
        }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_BaseOutputNozzle(handle); }

        /// <summary>The next bytes; the default drops them.</summary>
        public virtual void Write(byte[] data)
        {
            using (var bytes = new ByteVector(data ?? new byte[0]))
            {
                KestrelPINVOKE.BaseOutputNozzle_writeSwigExplicitBaseOutputNozzle(CPtr, getCPtr(bytes));
                PendingException.ThrowIfPending();
            }
        }

        /// <summary>The data is complete.</summary>
        public virtual void Close()
        {
            KestrelPINVOKE.BaseOutputNozzle_closeSwigExplicitBaseOutputNozzle(CPtr);
            PendingException.ThrowIfPending();
        }

        /// <summary>Writes as the library would: an override runs.</summary>
        public void WriteNow(byte[] data)
        {
            using (var bytes = new ByteVector(data ?? new byte[0]))
            {
                KestrelPINVOKE.BaseOutputNozzle_write(CPtr, getCPtr(bytes));
                PendingException.ThrowIfPending();
            }
        }

        /// <summary>Closes as the library would: an override runs.</summary>
        public void CloseNow()
        {
            KestrelPINVOKE.BaseOutputNozzle_close(CPtr);
            PendingException.ThrowIfPending();
        }

        /// <summary>Disposes the objects the nozzle made.</summary>
        public void DisposeChildren() { KestrelPINVOKE.BaseOutputNozzle_DisposeChildren(CPtr); PendingException.ThrowIfPending(); }
    }

    public partial class ProgressMonitor
    {
        /// <summary>Begins as the library would: an override runs.</summary>
        public void InvokeBeginOperation() { KestrelPINVOKE.ProgressMonitor_BeginOperation(CPtr); PendingException.ThrowIfPending(); }
        /// <summary>Ends as the library would: an override runs.</summary>
        public void InvokeEndOperation() { KestrelPINVOKE.ProgressMonitor_EndOperation(CPtr); PendingException.ThrowIfPending(); }
        /// <summary>Sets the duration as the library would: an override runs.</summary>
        public void InvokeSetDuration(int duration) { KestrelPINVOKE.ProgressMonitor_SetDuration(CPtr, duration); PendingException.ThrowIfPending(); }
        /// <summary>Sets the current value as the library would: an override runs.</summary>
        public void InvokeSetCurrentValue(int value) { KestrelPINVOKE.ProgressMonitor_SetCurrentValue(CPtr, value); PendingException.ThrowIfPending(); }
        /// <summary>The duration, asked as the library would: an override runs.</summary>
        public int InvokeGetDuration() { return Native.Checked(KestrelPINVOKE.ProgressMonitor_GetDuration(CPtr)); }
        /// <summary>The current value, asked as the library would: an override runs.</summary>
        public int InvokeGetCurrentValue() { return Native.Checked(KestrelPINVOKE.ProgressMonitor_GetCurrentValue(CPtr)); }
        /// <summary>Sets the text as the library would: an override runs.</summary>
        public void InvokeSetText(string text) { KestrelPINVOKE.ProgressMonitor_SetText(CPtr, text); PendingException.ThrowIfPending(); }
        /// <summary>Disposes the objects the monitor made.</summary>
        public void DisposeChildren() { KestrelPINVOKE.ProgressMonitor_DisposeChildren(CPtr); PendingException.ThrowIfPending(); }
    }

    public partial class CancelProc
    {
        /// <summary>Asks as the library would: an override runs.</summary>
        public bool Invoke() { return Native.Checked(KestrelPINVOKE.CancelProc_Call(CPtr)) != 0; }
        /// <summary>Disposes the objects the procedure made.</summary>
        public void DisposeChildren() { KestrelPINVOKE.CancelProc_DisposeChildren(CPtr); PendingException.ThrowIfPending(); }
    }
}
