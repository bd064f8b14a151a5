// PDF objects. Each arrives as the proxy of its exact type; kinds that have
// no delete_ export of their own are freed through delete_PDFObject (the
// native destructor is virtual).
using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace Kestrel
{
    /// <summary>The library's PDFObject; Dispose frees the native object the proxy owns.</summary>
    public partial class PDFObject : NativeProxy
    {
        internal PDFObject(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_PDFObject(handle); }

        /// <summary>The object as text.</summary>
        public override string ToString()
        {
            string result = KestrelPINVOKE.PDFObject_ToString(CPtr);
            PendingException.ThrowIfPending();
            return result;
        }

        /// <summary>Gets the indirect.</summary>
        public bool Indirect
        {
            get
            {
                bool result = KestrelPINVOKE.PDFObject_Indirect_get(CPtr) != 0;
                PendingException.ThrowIfPending();
                return result;
            }
        }

        /// <summary>Gets the id.</summary>
        public int ID
        {
            get
            {
                int result = KestrelPINVOKE.PDFObject_ID_get(CPtr);
                PendingException.ThrowIfPending();
                return result;
            }
        }

        /// <summary>Gets the generation.</summary>
        public int Generation
        {
            get
            {
                int result = KestrelPINVOKE.PDFObject_Generation_get(CPtr);
                PendingException.ThrowIfPending();
                return result;
            }
        }

        /// <summary>Compare to.</summary>
        public int CompareTo(PDFObject other)
        {
            int result = KestrelPINVOKE.PDFObject_CompareTo(CPtr, getCPtr(other));
            PendingException.ThrowIfPending();
            return result;
        }

        /// <summary>Same type equals.</summary>
        public bool SameTypeEquals(PDFObject other)
        {
            bool result = KestrelPINVOKE.PDFObject_SameTypeEquals(CPtr, getCPtr(other)) != 0;
            PendingException.ThrowIfPending();
            return result;
        }

        /// <summary>A copy in the same document, of the same exact type.</summary>
        public PDFObject Clone()
        {
            return Handover.Take<PDFObject>(KestrelPINVOKE.PDFObject_Clone__SWIG_0(CPtr));
        }

        /// <summary>Gets the document.</summary>
        public Document Document
        {
            get { return Handover.Take<Document>(KestrelPINVOKE.PDFObject_Document_get(CPtr)); }
        }
    }

    /// <summary>The library's PDFBoolean; Dispose frees the native object the proxy owns.</summary>
    public partial class PDFBoolean : PDFObject
    {
        // The object's own pointer, which its own exports take.
        private readonly HandleRef ownCPtr;

        // The pointer the class's own exports take.
        internal HandleRef PDFBooleanCPtr { get { return Live(ownCPtr); } }

        // Freed as its own class, through its own pointer.
        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_PDFBoolean(ownCPtr); }

        internal PDFBoolean(IntPtr cPtr, bool owned) : base(KestrelPINVOKE.PDFBooleanUpcast(cPtr), owned)
        {
            ownCPtr = new HandleRef(this, cPtr);
        }

        private PDFBoolean(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>The class's own text form, with its value where it has one.</summary>
        public override string ToString()
        {
            string result = KestrelPINVOKE.PDFBoolean_ToString(Live(ownCPtr));
            PendingException.ThrowIfPending();
            return result;
        }
    }

    /// <summary>The library's PDFInteger; Dispose frees the native object the proxy owns.</summary>
    public partial class PDFInteger : PDFObject
    {
        // The object's own pointer, which its own exports take.
        private readonly HandleRef ownCPtr;

        // The pointer the class's own exports take.
        internal HandleRef PDFIntegerCPtr { get { return Live(ownCPtr); } }

        // Freed as its own class, through its own pointer.
        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_PDFInteger(ownCPtr); }

        internal PDFInteger(IntPtr cPtr, bool owned) : base(KestrelPINVOKE.PDFIntegerUpcast(cPtr), owned)
        {
            ownCPtr = new HandleRef(this, cPtr);
        }

        private PDFInteger(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>The class's own text form, with its value where it has one.</summary>
        public override string ToString()
        {
            string result = KestrelPINVOKE.PDFInteger_ToString(Live(ownCPtr));
            PendingException.ThrowIfPending();
            return result;
        }
    }

    /// <summary>The library's PDFReal; Dispose frees the native object the proxy owns.</summary>
    public partial class PDFReal : PDFObject
    {
        // The object's own pointer, which its own exports take.
        private readonly HandleRef ownCPtr;

        // The pointer the class's own exports take.
        internal HandleRef PDFRealCPtr { get { return Live(ownCPtr); } }

        // Freed as its own class, through its own pointer.
        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_PDFReal(ownCPtr); }

        internal PDFReal(IntPtr cPtr, bool owned) : base(KestrelPINVOKE.PDFRealUpcast(cPtr), owned)
        {
            ownCPtr = new HandleRef(this, cPtr);
        }

        private PDFReal(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>The class's own text form, with its value where it has one.</summary>
        public override string ToString()
        {
            string result = KestrelPINVOKE.PDFReal_ToString(Live(ownCPtr));
            PendingException.ThrowIfPending();
            return result;
        }
    }

    /// <summary>The library's PDFName; Dispose frees the native object the proxy owns.</summary>
    public partial class PDFName : PDFObject
    {
        // The name's own pointer, which its own exports take.
        private readonly HandleRef nameCPtr;

        // The pointer the class's own exports take.
        internal HandleRef PDFNameCPtr { get { return Live(nameCPtr); } }

        // Freed as its own class, through its own pointer.
        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_PDFName(nameCPtr); }

        internal PDFName(IntPtr cPtr, bool owned) : base(KestrelPINVOKE.PDFNameUpcast(cPtr), owned)
        {
            nameCPtr = new HandleRef(this, cPtr);
        }

        private PDFName(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>Without the slash.</summary>
        public string Value
        {
            get
            {
                string result = KestrelPINVOKE.PDFName_Value_get(Live(nameCPtr));
                PendingException.ThrowIfPending();
                return result;
            }
        }

        /// <summary>The object as text.</summary>
        public override string ToString()
        {
            string result = KestrelPINVOKE.PDFName_ToString(Live(nameCPtr));
            PendingException.ThrowIfPending();
            return result;
        }
    }

    /// <summary>The library's PDFString; Dispose frees the native object the proxy owns.</summary>
    public partial class PDFString : PDFObject
    {
        // The object's own pointer, which its own exports take.
        private readonly HandleRef ownCPtr;

        // The pointer the class's own exports take.
        internal HandleRef PDFStringCPtr { get { return Live(ownCPtr); } }

        // Freed as its own class, through its own pointer.
        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_PDFString(ownCPtr); }

        internal PDFString(IntPtr cPtr, bool owned) : base(KestrelPINVOKE.PDFStringUpcast(cPtr), owned)
        {
            ownCPtr = new HandleRef(this, cPtr);
        }

        private PDFString(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>The class's own text form, with its value where it has one.</summary>
        public override string ToString()
        {
            string result = KestrelPINVOKE.PDFString_ToString(Live(ownCPtr));
            PendingException.ThrowIfPending();
            return result;
        }
    }

    /// <summary>The library's PDFStream; Dispose frees the native object the proxy owns.</summary>
    public partial class PDFStream : PDFObject
    {
        // The object's own pointer, which its own exports take.
        private readonly HandleRef ownCPtr;

        // The pointer the class's own exports take.
        internal HandleRef PDFStreamCPtr { get { return Live(ownCPtr); } }

        // Freed as its own class, through its own pointer.
        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_PDFStream(ownCPtr); }

        internal PDFStream(IntPtr cPtr, bool owned) : base(KestrelPINVOKE.PDFStreamUpcast(cPtr), owned)
        {
            ownCPtr = new HandleRef(this, cPtr);
        }

        private PDFStream(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>The class's own text form, with its value where it has one.</summary>
        public override string ToString()
        {
            string result = KestrelPINVOKE.PDFStream_ToString(Live(ownCPtr));
            PendingException.ThrowIfPending();
            return result;
        }
    }

    /// <summary>The library's PDFArray; Dispose frees the native object the proxy owns.</summary>
    public partial class PDFArray : PDFObject
    {
        private HandleRef arrayPtr;

        // The pointer the class's own exports take.
        internal HandleRef PDFArrayCPtr { get { return Live(arrayPtr); } }

        internal PDFArray(IntPtr cPtr, bool owned) : base(KestrelPINVOKE.PDFArrayUpcast(cPtr), owned)
        {
            arrayPtr = new HandleRef(this, cPtr);
        }

        private PDFArray(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A new PDFArray, owned by its proxy.</summary>
        public PDFArray(Document document, bool indirect)
            : this(Handover.Construct(KestrelPINVOKE.new_PDFArray__SWIG_0(getCPtr(document), indirect ? 1 : 0), "PDFArray")) { }

        /// <summary>A new array in the document of another object.</summary>
        public PDFArray(PDFObject neighbour, bool indirect)
            : this(Handover.Construct(KestrelPINVOKE.new_PDFArray__SWIG_1(getCPtr(neighbour), indirect ? 1 : 0), "PDFArray")) { }

        private HandleRef Self { get { return Live(arrayPtr); } }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_PDFArray(arrayPtr); }

        /// <summary>Gets the length.</summary>
        public int Length
        {
            get
            {
                int result = KestrelPINVOKE.PDFArray_Length_get(Self);
                PendingException.ThrowIfPending();
                return result;
            }
        }

        /// <summary>Null when the entry is the PDF null object.</summary>
        public PDFObject Get(int index)
        {
            return Handover.Take<PDFObject>(KestrelPINVOKE.PDFArray_Get(Self, index));
        }

        /// <summary>Add.</summary>
        public void Add(PDFObject value)
        {
            KestrelPINVOKE.PDFArray_Add(Self, getCPtr(value));
            PendingException.ThrowIfPending();
        }

        /// <summary>Remove at.</summary>
        public void RemoveAt(int index)
        {
            KestrelPINVOKE.PDFArray_RemoveAt(Self, index);
            PendingException.ThrowIfPending();
        }

        /// <summary>The object as text.</summary>
        public override string ToString()
        {
            string result = KestrelPINVOKE.PDFArray_ToString(Self);
            PendingException.ThrowIfPending();
            return result;
        }
    }

    /// <summary>The library's PDFDict; Dispose frees the native object the proxy owns.</summary>
    public partial class PDFDict : PDFObject
    {
        private HandleRef dictPtr;

        // The pointer the class's own exports take.
        internal HandleRef PDFDictCPtr { get { return Live(dictPtr); } }

        internal PDFDict(IntPtr cPtr, bool owned) : base(KestrelPINVOKE.PDFDictUpcast(cPtr), owned)
        {
            dictPtr = new HandleRef(this, cPtr);
        }

        private PDFDict(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A new PDFDict, owned by its proxy.</summary>
        public PDFDict(Document document, bool indirect)
            : this(Handover.Construct(KestrelPINVOKE.new_PDFDict__SWIG_0(getCPtr(document), indirect ? 1 : 0), "PDFDict")) { }

        /// <summary>A new dictionary in the document of another object.</summary>
        public PDFDict(PDFObject neighbour, bool indirect)
            : this(Handover.Construct(KestrelPINVOKE.new_PDFDict__SWIG_1(getCPtr(neighbour), indirect ? 1 : 0), "PDFDict")) { }

        private HandleRef Self { get { return Live(dictPtr); } }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_PDFDict(dictPtr); }

        /// <summary>Contains.</summary>
        public bool Contains(string key)
        {
            bool result = KestrelPINVOKE.PDFDict_Contains__SWIG_1(Self, key) != 0;
            PendingException.ThrowIfPending();
            return result;
        }

        /// <summary>Null when the key is missing.</summary>
        public PDFObject Get(string key)
        {
            return Handover.Take<PDFObject>(KestrelPINVOKE.PDFDict_Get__SWIG_1(Self, key));
        }

        /// <summary>Put.</summary>
        public void Put(string key, PDFObject value)
        {
            KestrelPINVOKE.PDFDict_Put__SWIG_1(Self, key, getCPtr(value));
            PendingException.ThrowIfPending();
        }

        /// <summary>Remove.</summary>
        public void Remove(string key)
        {
            KestrelPINVOKE.PDFDict_Remove__SWIG_1(Self, key);
            PendingException.ThrowIfPending();
        }

        /// <summary>The keys, as names.</summary>
        public PDFObjectPtrVector Keys
        {
            get
            {
                IntPtr vector = KestrelPINVOKE.PDFDict_Keys_get(Self);
                PendingException.ThrowIfPending();
                return new PDFObjectPtrVector(vector, true);
            }
        }

        /// <summary>The object as text.</summary>
        public override string ToString()
        {
            string result = KestrelPINVOKE.PDFDict_ToString(Self);
            PendingException.ThrowIfPending();
            return result;
        }
    }
}
