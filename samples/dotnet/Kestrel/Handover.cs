// Native objects reach .NET only through the factory callback of their
// class, with an ownership flag (1: the proxy frees the object through its
// class's delete_ export; 0: the object is part of another native object).
// The callback records what it was handed on the calling thread; the
// wrapper of the export builds the proxy once the export has returned.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static class Handover
    {
        internal struct Handed
        {
            internal IntPtr CPtr;
            internal bool Owned;
            internal string ClassName;
            internal Func<IntPtr, bool, NativeProxy> Make;
        }

        [ThreadStatic] private static List<Handed> handed;

        // The callback of one class; kept alive by Factories.
        internal static KestrelPINVOKE.ObjectFactoryDelegate Callback(string className, Func<IntPtr, bool, NativeProxy> make)
        {
            return (cPtr, owned) =>
            {
                if (handed == null) handed = new List<Handed>();
                handed.Add(new Handed { CPtr = cPtr, Owned = owned != 0, ClassName = className, Make = make });
            };
        }

        // What the last export handed over: nothing, or exactly one object.
        // A failed call hands nothing over; whatever it did hand over is
        // freed rather than left for the next call.
        private static Handed? TakeHanded()
        {
            List<Handed> all = handed;
            handed = null;
            int count = all == null ? 0 : all.Count;
            Exception failure = PendingException.Take();
            if (failure != null || count > 1)
            {
                for (int i = 0; i < count; ++i) all[i].Make(all[i].CPtr, all[i].Owned).Dispose();
                throw failure ?? new InvalidOperationException("The library handed over " + count + " objects in one call");
            }
            if (count == 0) return null;
            return all[0];
        }

        // The proxy of an export's object result; null when the export
        // handed over nothing.
        internal static T Take<T>(int exportResult) where T : NativeProxy
        {
            Handed? h = TakeHanded();
            if (h == null) return null;
            NativeProxy proxy = h.Value.Make(h.Value.CPtr, h.Value.Owned);
            var result = proxy as T;
            if (result == null)
            {
                proxy.Dispose();
                throw new InvalidCastException("The library handed over a " + h.Value.ClassName + " where a " + typeof(T).Name + " was expected");
            }
            return result;
        }

        internal static T Take<T>(IntPtr exportResult) where T : NativeProxy
        {
            return Take<T>(0);
        }

        // A constructor's new object, of exactly that class.
        internal static Handed Construct(int exportResult, string className)
        {
            Handed? h = TakeHanded();
            if (h == null) throw new InvalidOperationException("The library made no " + className);
            if (h.Value.ClassName != className)
            {
                h.Value.Make(h.Value.CPtr, h.Value.Owned).Dispose();
                throw new InvalidCastException("The library handed over a " + h.Value.ClassName + " for a new " + className);
            }
            return h.Value;
        }
    }

    internal static partial class Factories
    {
        // Written by GenerateBinding.py for the classes it makes.
        static partial void RegisterGenerated();

        internal static void RegisterAllGenerated() { RegisterGenerated(); }
    }
}
