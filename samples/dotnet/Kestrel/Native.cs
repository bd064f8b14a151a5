// Small helpers every wrapper uses: a result is given back only once the
// export's pending .NET exception, if any, has been thrown.
using System;

namespace Kestrel
{
    internal static class Native
    {
        internal static T Checked<T>(T value)
        {
            PendingException.ThrowIfPending();
            return value;
        }

        internal static void Check()
        {
            PendingException.ThrowIfPending();
        }

        // A part of another object (handed over without ownership) keeps
        // that object's proxy alive.
        internal static T PartOf<T>(T part, NativeProxy owner) where T : NativeProxy
        {
            if (part != null && !part.OwnsNativeObject) part.Owner = owner;
            return part;
        }
    }
}
