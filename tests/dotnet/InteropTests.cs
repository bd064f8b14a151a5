// End-to-end tests of the interop area, generated from the export
// declarations and the hand-written directors: .NET streams as the engine
// reads them, nozzles and procedures called as the library calls them, and
// the vector classes as .NET lists.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Text;
using Kestrel;

public static class InteropTests
{
    private sealed class Collect : BaseOutputNozzle
    {
        public readonly List<byte> Bytes = new List<byte>();
        public bool Closed;
        public override void Write(byte[] data) { Bytes.AddRange(data); }
        public override void Close() { Closed = true; }
    }

    private sealed class Stop : PrintCancelProc
    {
        public override bool Call() { return true; }
    }

    private sealed class Steps : RenderProgressProc
    {
        public readonly List<string> Seen = new List<string>();
        public override void Call(float progress, string text, int stage) { Seen.Add(progress + " " + text + " " + stage); }
    }

    private sealed class Monitor : ProgressMonitor
    {
        public int Duration;
        public override void SetDuration(int duration) { Duration = duration; }
    }

    [Test]
    public static void StreamsNozzlesAndProceduresWorkAsTheLibraryCallsThem()
    {
        Pdf.WithLibrary(dir =>
        {
            var memory = new MemoryStream();
            memory.Write(Encoding.ASCII.GetBytes("0123456789"), 0, 10);
            using (var file = new DotNetStreamFile(memory))
            {
                Assert.Equal(10, file.EndOfFile(), "the length");
                file.Seek(4);
                Assert.Equal("4567", Encoding.ASCII.GetString(file.Read(4)), "read through the engine's call");
                Assert.Equal(8, file.Position(), "the position after it");
                file.Write(Encoding.ASCII.GetBytes("AB"));
                file.SetEndOfFile(12);
                Assert.Equal("01234567AB", Encoding.ASCII.GetString(memory.ToArray(), 0, 10), "written into the stream");
                Assert.Equal(12L, memory.Length, "its new length");
            }
            using (var nozzle = new Collect())
            {
                nozzle.WriteNow(Encoding.ASCII.GetBytes("out"));
                nozzle.CloseNow();
                Assert.True(nozzle.Closed && Encoding.ASCII.GetString(nozzle.Bytes.ToArray()) == "out", "the override heard the bytes");
            }
            using (var stop = new Stop())
            using (var never = new PrintCancelProc())
                Assert.True(stop.Invoke() && !never.Invoke(), "an override, and the default");
            using (var steps = new Steps())
            {
                steps.Invoke(0.5f, "half", 2);
                Assert.Equal("0.5 half 2", steps.Seen.Single(), "the progress heard");
            }
            using (var monitor = new Monitor())
            {
                monitor.InvokeSetDuration(7);
                Assert.Equal(7, monitor.Duration, "the override ran");
            }
            using (var flags = new BooleanVector { true, false, true })
            using (var numbers = new Int32Vector(Enumerable.Range(1, 5)))
            using (var texts = new StringVector { "a", "b" })
            {
                Assert.Equal(2, flags.Count(f => f), "flags");
                numbers.Reverse();
                numbers.RemoveRange(0, 2);
                Assert.Equal("3 2 1", string.Join(" ", numbers), "numbers");
                texts.Insert(1, "between");
                Assert.Equal(1, texts.IndexOf("between"), "IndexOf");
                Assert.True(texts.Contains("b") && !texts.Contains("z"), "Contains");
            }
        });
    }

    [Test]
    public static void BadInteropInputGivesTheDocumentedExceptions()
    {
        Pdf.WithLibrary(dir =>
        {
            Assert.Throws<ArgumentNullException>(() => new DotNetStreamFile(null), "a null stream");
            using (var pipe = new NonSeeking())
                Assert.Throws<ArgumentException>(() => new DotNetStreamFile(pipe), "a stream that cannot seek");
            using (var numbers = new Int32Vector { 1 })
            {
                Assert.Throws<ArgumentOutOfRangeException>(() => numbers.RemoveAt(3), "an index past the end");
                Assert.Throws<ArgumentException>(() => numbers.GetRange(0, 5), "a range past the end");
            }
            var texts = new StringVector();
            Assert.Throws<ArgumentNullException>(() => texts.Add(null), "a null string");
            texts.Dispose();
            Assert.Throws<ObjectDisposedException>(() => { var n = texts.Count; }, "a disposed vector");
        });
    }

    private sealed class NonSeeking : MemoryStream
    {
        public override bool CanSeek { get { return false; } }
    }
}
