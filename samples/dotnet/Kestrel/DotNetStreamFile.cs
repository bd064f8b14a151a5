// A .NET stream as a file of the library: the engine reads, writes, seeks
// and sizes it through the director's delegates, which act on the stream.
// The stream stays the caller's; the file proxy must live as long as the
// library uses it (an image import reads it during the call only; a
// document opened from it reads it until the document is closed, so the
// document's proxy keeps the file's alive).
using System;
using System.IO;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static partial class KestrelPINVOKE
    {
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate IntPtr StreamReadDelegate(int count);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate void StreamWriteDelegate(IntPtr data);
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate int StreamIntOutDelegate();
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate void StreamIntInDelegate(int value);

        [DllImport(Library, EntryPoint = "CSharp_new_CDotNetStreamFile")]
        internal static extern IntPtr new_CDotNetStreamFile();
        [DllImport(Library, EntryPoint = "CSharp_delete_CDotNetStreamFile")]
        internal static extern void delete_CDotNetStreamFile(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_CDotNetStreamFile_director_connect")]
        internal static extern void CDotNetStreamFile_director_connect(HandleRef self, StreamReadDelegate read,
            StreamWriteDelegate write, StreamIntOutDelegate endOfFile, StreamIntInDelegate seek,
            StreamIntOutDelegate position, StreamIntInDelegate call);
        [DllImport(Library, EntryPoint = "CSharp_CDotNetStreamFile_director_connect_setEndOfFile")]
        internal static extern void CDotNetStreamFile_director_connect_setEndOfFile(HandleRef self, StreamIntInDelegate setEndOfFile);
    }

    /// <summary>A System.IO.Stream as a file the library reads and writes. The stream must
    /// seek; it stays the caller's (Dispose does not close it). The library addresses at most
    /// 2 GB of it.</summary>
    public sealed partial class DotNetStreamFile : NativeProxy
    {
        private readonly Stream stream;
        // Kept in fields: the library holds them as plain function pointers.
        private readonly KestrelPINVOKE.StreamReadDelegate read;
        private readonly KestrelPINVOKE.StreamWriteDelegate write;
        private readonly KestrelPINVOKE.StreamIntOutDelegate endOfFile, position;
        private readonly KestrelPINVOKE.StreamIntInDelegate seek, call, setEndOfFile;
        // The last answer to a read: the library copies it during the call,
        // so it is freed at the next read or with the file.
        private ByteVector lastRead;

        /// <summary>The stream as a file; ArgumentNullException for null, ArgumentException
        /// for a stream that cannot seek.</summary>
        public DotNetStreamFile(Stream stream) : base(MakeNative(stream), true)
        {
            this.stream = stream;
            read = count => Director.Guard(() => ReadStream(count), IntPtr.Zero);
            write = data => Director.Guard(() => WriteStream(data));
            endOfFile = () => Director.Guard(() => checked((int)this.stream.Length), 0);
            position = () => Director.Guard(() => checked((int)this.stream.Position), 0);
            seek = at => Director.Guard(() => { this.stream.Position = at; });
            call = value => { };
            setEndOfFile = length => Director.Guard(() => this.stream.SetLength(length));
            KestrelPINVOKE.CDotNetStreamFile_director_connect(CPtr, read, write, endOfFile, seek, position, call);
            KestrelPINVOKE.CDotNetStreamFile_director_connect_setEndOfFile(CPtr, setEndOfFile);
            PendingException.ThrowIfPending();
        }

        private static IntPtr MakeNative(Stream stream)
        {
            if (stream == null) throw new ArgumentNullException("stream");
            if (!stream.CanSeek) throw new ArgumentException("The stream must seek", "stream");
            KestrelPINVOKE.EnsureRegistered();
            return Native.Checked(KestrelPINVOKE.new_CDotNetStreamFile());
        }

        /// <summary>The stream the file reads and writes.</summary>
        public Stream Stream { get { return stream; } }

        internal override void Delete(HandleRef handle)
        {
            KestrelPINVOKE.delete_CDotNetStreamFile(handle);
            if (lastRead != null) lastRead.Dispose();
        }

        // Set while a document reads the file: the document frees it (Release)
        // after itself, so no finalizer may free it first.
        internal bool KeptByDocument;

        internal void Release()
        {
            KeptByDocument = false;
            Dispose();
        }

        /// <summary>Frees the native file unless a document still reads it.</summary>
        protected override void Dispose(bool disposing)
        {
            if (KeptByDocument) return;
            base.Dispose(disposing);
        }

        private IntPtr ReadStream(int count)
        {
            if (lastRead != null) lastRead.Dispose();
            lastRead = null;
            var bytes = new byte[Math.Max(0, count)];
            int got = 0, n;
            while (got < bytes.Length && (n = stream.Read(bytes, got, bytes.Length - got)) > 0) got += n;
            lastRead = new ByteVector();
            lastRead.Resize(got);
            if (got > 0) Marshal.Copy(bytes, 0, lastRead.Storage, got);
            return ByteVector.getCPtr(lastRead).Handle;
        }

        private void WriteStream(IntPtr data)
        {
            using (var bytes = new ByteVector(data, false))
            {
                int count = bytes.Count;
                if (count == 0) return;
                var copy = new byte[count];
                Marshal.Copy(bytes.Storage, copy, 0, count);
                stream.Write(copy, 0, count);
            }
        }
    }
}

namespace Kestrel
{
    public partial class Image
    {
        /// <summary>A new image of the first page of the image file in the stream, owned by
        /// .NET, its objects made in the document (null: the library's scratch document). The
        /// stream is read during the call only and stays the caller's.</summary>
        public Image(System.IO.Stream stream, Document document) : this(ImportFrom(stream, document)) { }

        private static Handover.Handed ImportFrom(System.IO.Stream stream, Document document)
        {
            using (var file = new DotNetStreamFile(stream))
                return Handover.Construct(KestrelPINVOKE.new_Image__SWIG_3(getCPtr(file), getCPtr(document)), "Image");
        }
    }
}

namespace Kestrel
{
    public sealed partial class DotNetStreamFile
    {
        // The file's operations as the engine calls them (through the
        // director, so on the stream) and the native defaults, which act on
        // nothing; for tests and for code that reads the file as the engine
        // would.

        /// <summary>Up to count bytes from the position, read as the engine reads them.</summary>
        public byte[] Read(int count) { return Bytes(KestrelPINVOKE.CDotNetStreamFile_read(CPtr, count)); }

        /// <summary>Writes the bytes at the position, as the engine writes them.</summary>
        public void Write(byte[] data)
        {
            using (var bytes = new ByteVector(data ?? new byte[0]))
            {
                KestrelPINVOKE.CDotNetStreamFile_write(CPtr, getCPtr(bytes));
                PendingException.ThrowIfPending();
            }
        }

        /// <summary>The length, as the engine asks it.</summary>
        public int EndOfFile() { return Native.Checked(KestrelPINVOKE.CDotNetStreamFile_endOfFile(CPtr)); }

        /// <summary>The position, as the engine asks it.</summary>
        public int Position() { return Native.Checked(KestrelPINVOKE.CDotNetStreamFile_position(CPtr)); }

        /// <summary>Moves to the position, as the engine does.</summary>
        public void Seek(int position) { KestrelPINVOKE.CDotNetStreamFile_seek(CPtr, position); PendingException.ThrowIfPending(); }

        /// <summary>Changes the length, as the engine does.</summary>
        public void SetEndOfFile(int length) { KestrelPINVOKE.CDotNetStreamFile_setEndOfFile(CPtr, length); PendingException.ThrowIfPending(); }

        /// <summary>The engine's notification with a value; a .NET stream ignores it.</summary>
        public void Call(int value) { KestrelPINVOKE.CDotNetStreamFile_Call(CPtr, value); PendingException.ThrowIfPending(); }

        /// <summary>Disposes the objects the file made.</summary>
        public void DisposeChildren() { KestrelPINVOKE.CDotNetStreamFile_DisposeChildren(CPtr); PendingException.ThrowIfPending(); }

        // The native defaults, without the stream.
        internal byte[] DefaultRead(int count) { return Bytes(KestrelPINVOKE.CDotNetStreamFile_readSwigExplicitCDotNetStreamFile(CPtr, count)); }
        internal void DefaultWrite(byte[] data)
        {
            using (var bytes = new ByteVector(data ?? new byte[0]))
            {
                KestrelPINVOKE.CDotNetStreamFile_writeSwigExplicitCDotNetStreamFile(CPtr, getCPtr(bytes));
                PendingException.ThrowIfPending();
            }
        }
        internal int DefaultEndOfFile() { return Native.Checked(KestrelPINVOKE.CDotNetStreamFile_endOfFileSwigExplicitCDotNetStreamFile(CPtr)); }
        internal int DefaultPosition() { return Native.Checked(KestrelPINVOKE.CDotNetStreamFile_positionSwigExplicitCDotNetStreamFile(CPtr)); }
        internal void DefaultSeek(int position) { KestrelPINVOKE.CDotNetStreamFile_seekSwigExplicitCDotNetStreamFile(CPtr, position); PendingException.ThrowIfPending(); }
        internal void DefaultSetEndOfFile(int length) { KestrelPINVOKE.CDotNetStreamFile_setEndOfFileSwigExplicitCDotNetStreamFile(CPtr, length); PendingException.ThrowIfPending(); }
        internal void DefaultCall(int value) { KestrelPINVOKE.CDotNetStreamFile_CallSwigExplicitCDotNetStreamFile(CPtr, value); PendingException.ThrowIfPending(); }

        private static byte[] Bytes(IntPtr vector)
        {
            PendingException.ThrowIfPending();
            if (vector == IntPtr.Zero) return new byte[0];
            using (ByteVector v = ByteVector.Taken(vector)) return v.ToArray();
        }
    }
}
