// Classes whose methods .NET code overrides and the library calls back
// (directors). Only the methods a subclass overrides are connected; the
// library runs its own default for the others. An exception thrown by an
// override cannot cross the native frames that called it: it is recorded,
// and the wrapper of the export that made the call throws it once the
// export has returned.
using System;
using System.Reflection;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static class Director
    {
        // Whether the object's class overrides the method of the director
        // class.
        internal static bool Overrides(object self, Type director, string name, params Type[] parameters)
        {
            MethodInfo method = self.GetType().GetMethod(
                name, BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance, null, parameters, null);
            return method != null && method.DeclaringType != director && method.DeclaringType.IsSubclassOf(director);
        }

        internal static void Guard(System.Action action)
        {
            try { action(); }
            catch (Exception e) { PendingException.SetFromCallback(e); }
        }

        internal static T Guard<T>(Func<T> function, T onFailure)
        {
            try { return function(); }
            catch (Exception e)
            {
                PendingException.SetFromCallback(e);
                return onFailure;
            }
        }
    }

    /// <summary>Hears the progress of a long operation, such as a save.</summary>
    public partial class ProgressMonitor : NativeProxy
    {
        // Kept in fields: the library holds them as plain function pointers.
        private KestrelPINVOKE.MonitorVoidDelegate begin, end;
        private KestrelPINVOKE.MonitorIntInDelegate setDuration, setCurrentValue;
        private KestrelPINVOKE.MonitorIntOutDelegate getDuration, getCurrentValue;
        private KestrelPINVOKE.MonitorTextDelegate setText;

        internal ProgressMonitor(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private ProgressMonitor(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A new ProgressMonitor, owned by its proxy.</summary>
        public ProgressMonitor() : this(Handover.Construct(KestrelPINVOKE.new_ProgressMonitor(), "ProgressMonitor"))
        {
            Type me = typeof(ProgressMonitor);
            if (Director.Overrides(this, me, "BeginOperation")) begin = () => Director.Guard(BeginOperation);
            if (Director.Overrides(this, me, "EndOperation")) end = () => Director.Guard(EndOperation);
            if (Director.Overrides(this, me, "SetDuration", typeof(int)))
                setDuration = v => Director.Guard(() => SetDuration(v));
            if (Director.Overrides(this, me, "SetCurrentValue", typeof(int)))
                setCurrentValue = v => Director.Guard(() => SetCurrentValue(v));
            if (Director.Overrides(this, me, "GetDuration")) getDuration = () => Director.Guard(GetDuration, 0);
            if (Director.Overrides(this, me, "GetCurrentValue")) getCurrentValue = () => Director.Guard(GetCurrentValue, 0);
            if (Director.Overrides(this, me, "SetText", typeof(string)))
                setText = t => Director.Guard(() => SetText(Marshal.PtrToStringBSTR(t)));
            KestrelPINVOKE.ProgressMonitor_director_connect(CPtr, begin, end, setDuration, setCurrentValue, getDuration,
                                                            getCurrentValue, setText);
            PendingException.ThrowIfPending();
        }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_ProgressMonitor(handle); }

        /// <summary>The defaults keep the duration and the current value.</summary>
        public virtual void BeginOperation()
        {
            KestrelPINVOKE.ProgressMonitor_BeginOperationSwigExplicitProgressMonitor(CPtr);
            PendingException.ThrowIfPending();
        }

        /// <summary>End operation.</summary>
        public virtual void EndOperation()
        {
            KestrelPINVOKE.ProgressMonitor_EndOperationSwigExplicitProgressMonitor(CPtr);
            PendingException.ThrowIfPending();
        }

        /// <summary>Set duration.</summary>
        public virtual void SetDuration(int duration)
        {
            KestrelPINVOKE.ProgressMonitor_SetDurationSwigExplicitProgressMonitor(CPtr, duration);
            PendingException.ThrowIfPending();
        }

        /// <summary>Set current value.</summary>
        public virtual void SetCurrentValue(int value)
        {
            KestrelPINVOKE.ProgressMonitor_SetCurrentValueSwigExplicitProgressMonitor(CPtr, value);
            PendingException.ThrowIfPending();
        }

        /// <summary>Get duration.</summary>
        public virtual int GetDuration()
        {
            int result = KestrelPINVOKE.ProgressMonitor_GetDurationSwigExplicitProgressMonitor(CPtr);
            PendingException.ThrowIfPending();
            return result;
        }

        /// <summary>Get current value.</summary>
        public virtual int GetCurrentValue()
        {
            int result = KestrelPINVOKE.ProgressMonitor_GetCurrentValueSwigExplicitProgressMonitor(CPtr);
            PendingException.ThrowIfPending();
            return result;
        }

        /// <summary>Set text.</summary>
        public virtual void SetText(string text)
        {
            KestrelPINVOKE.ProgressMonitor_SetTextSwigExplicitProgressMonitor(CPtr, text);
            PendingException.ThrowIfPending();
        }
    }

    /// <summary>Asked now and then during a long operation whether to stop it.</summary>
    public partial class CancelProc : NativeProxy
    {
        private KestrelPINVOKE.CancelCallDelegate call;

        internal CancelProc(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private CancelProc(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A new CancelProc, owned by its proxy.</summary>
        public CancelProc() : this(Handover.Construct(KestrelPINVOKE.new_CancelProc(), "CancelProc"))
        {
            // A failed override cancels: the operation should not run on
            // after its caller's code broke.
            if (Director.Overrides(this, typeof(CancelProc), "Call"))
                call = () => Director.Guard(() => Call() ? 1u : 0u, 1u);
            KestrelPINVOKE.CancelProc_director_connect(CPtr, call);
            PendingException.ThrowIfPending();
        }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_CancelProc(handle); }

        /// <summary>True stops the operation; the default never does.</summary>
        public virtual bool Call()
        {
            bool result = KestrelPINVOKE.CancelProc_CallSwigExplicitCancelProc(CPtr) != 0;
            PendingException.ThrowIfPending();
            return result;
        }
    }

    /// <summary>Hears the warnings and errors of a long operation, such as embedding fonts.
    /// Subclass it and override Call; the default ignores every report.</summary>
    public class ReportProc : NativeProxy
    {
        // Kept in a field: the library holds it as a plain function pointer.
        private KestrelPINVOKE.ReportCallDelegate call;

        internal ReportProc(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private ReportProc(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A report procedure the library calls back.</summary>
        public ReportProc() : this(Handover.Construct(KestrelPINVOKE.new_ReportProc(), "ReportProc"))
        {
            if (Director.Overrides(this, typeof(ReportProc), "Call", typeof(int), typeof(string), typeof(string)))
                call = (kind, message, text) => Director.Guard(
                    () => Call(kind, Marshal.PtrToStringBSTR(message), Marshal.PtrToStringBSTR(text)));
            KestrelPINVOKE.ReportProc_director_connect(CPtr, call);
            PendingException.ThrowIfPending();
        }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_ReportProc(handle); }

        /// <summary>One report: its kind, the message and the text it is about.</summary>
        public virtual void Call(int kind, string message, string text)
        {
            KestrelPINVOKE.ReportProc_CallSwigExplicitReportProc(CPtr, kind, message, text);
            PendingException.ThrowIfPending();
        }

        /// <summary>Calls the procedure as the library would: an override runs.</summary>
        public void Report(int kind, string message, string text)
        {
            KestrelPINVOKE.ReportProc_Call(CPtr, kind, message, text);
            PendingException.ThrowIfPending();
        }

        /// <summary>Disposes the objects the procedure made.</summary>
        public void DisposeChildren()
        {
            KestrelPINVOKE.ReportProc_DisposeChildren(CPtr);
            PendingException.ThrowIfPending();
        }
    }

    internal static partial class KestrelPINVOKE
    {
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate void ReportCallDelegate(int kind, IntPtr message, IntPtr text);

        [DllImport(Library, EntryPoint = "CSharp_new_ReportProc")]
        internal static extern int new_ReportProc();
        [DllImport(Library, EntryPoint = "CSharp_delete_ReportProc")]
        internal static extern void delete_ReportProc(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_ReportProc_DisposeChildren")]
        internal static extern void ReportProc_DisposeChildren(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_ReportProc_director_connect")]
        internal static extern void ReportProc_director_connect(HandleRef self, ReportCallDelegate call);
        [DllImport(Library, EntryPoint = "CSharp_ReportProc_Call")]
        internal static extern void ReportProc_Call(HandleRef self, int kind, [MarshalAs(UnmanagedType.BStr)] string message, [MarshalAs(UnmanagedType.BStr)] string text);
        [DllImport(Library, EntryPoint = "CSharp_ReportProc_CallSwigExplicitReportProc")]
        internal static extern void ReportProc_CallSwigExplicitReportProc(HandleRef self, int kind, [MarshalAs(UnmanagedType.BStr)] string message, [MarshalAs(UnmanagedType.BStr)] string text);
    }
}
