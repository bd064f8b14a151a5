// Document: everything made under a document is disposed when it closes.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    public class Document : NativeProxy
    {
        internal Document(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private Document(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        // A new, empty document.
        public Document() : this(Handover.Construct(KestrelPINVOKE.new_Document__SWIG_0(), "Document")) { }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_Document(handle); }

        public void Close()
        {
            KestrelPINVOKE.Document_Close(CPtr);
            PendingException.ThrowIfPending();
        }
    }
}
