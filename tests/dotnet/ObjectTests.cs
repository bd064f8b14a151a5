// End-to-end tests of the objects area, generated from the export
// declarations: objects of every kind in a dictionary walked by a .NET
// procedure, name and number trees, and stream data through nozzles.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Text;
using Kestrel;

public static class ObjectTests
{
    private sealed class Collect : PDFObjectEnumProc
    {
        public readonly List<string> Seen = new List<string>();
        public override bool Call(PDFObject key, PDFObject value)
        {
            Seen.Add(((PDFName)key).Value + "=" + value.GetType().Name);
            return true;
        }
    }

    private sealed class Once : BaseInputNozzle
    {
        private byte[] data;
        public Once(string text) { data = Encoding.ASCII.GetBytes(text); }
        public override byte[] Read(int count)
        {
            byte[] answer = data ?? new byte[0];
            data = null;
            return answer;
        }
    }

    [Test]
    public static void ObjectsTreesAndStreamsWorkFromDotNet()
    {
        Pdf.WithLibrary(dir =>
        {
            using (var document = new Document())
            using (var dict = new PDFDict(document, true))
            {
                using (var name = new PDFName("Catalog", document, false))
                using (var count = new PDFInteger(3, document, false))
                using (var flag = new PDFBoolean(true, document, false))
                using (var ratio = new PDFReal(0.5, document, false))
                using (var title = new PDFString("Kestrel", document, false, false))
                {
                    dict.Put("Type", name);
                    dict.Put("Count", count);
                    dict.Put("Flag", flag);
                    dict.Put("Ratio", ratio);
                    dict.Put("Title", title);
                    Assert.True(flag.Value && !title.StoredAsHex, "values");
                }
                // A walk hands each entry over as its own class.
                using (var collect = new Collect())
                {
                    dict.EnumPDFObjects(collect);
                    Assert.Equal("Count=PDFInteger Flag=PDFBoolean Ratio=PDFReal Title=PDFString Type=PDFName",
                                 string.Join(" ", collect.Seen.OrderBy(s => s, StringComparer.Ordinal)), "entries");
                }
                using (PDFObjectPtrVector keys = dict.Keys)
                    Assert.Equal(5, keys.Count(k => k is PDFName), "keys as a list");

                using (var names = new NameTree(document))
                using (var key = new PDFString("chapter", document, false, false))
                using (var numbers = new NumberTree(document))
                {
                    names.Put(key, dict);
                    using (PDFObject found = names.Get(key))
                        Assert.True(found is PDFDict, "the name tree's value");
                    numbers.Put(7, dict);
                    using (PDFObject found = numbers.Get(7))
                        Assert.True(found is PDFDict, "the number tree's value");
                    Assert.Equal(null, numbers.Get(8), "no entry");
                    numbers.Remove(7);
                    Assert.Equal(null, numbers.Get(7), "removed");
                }

                using (var streamDict = new PDFDict(document, false))
                using (var nozzle = new Once("Hello stream"))
                using (var stream = new PDFStream(nozzle, document, streamDict, null))
                using (OutputNozzle output = stream.GetOutputNozzle(StreamMode.Decoded))
                {
                    var bytes = new List<byte>();
                    for (ByteVector part = output.Read(4); part.Count > 0; part = output.Read(4))
                        using (part) bytes.AddRange(part);
                    Assert.Equal("Hello stream", Encoding.ASCII.GetString(bytes.ToArray()), "the data read back");
                }
                document.Close();
            }
        });
    }

    [Test]
    public static void BadObjectInputGivesTheDocumentedExceptions()
    {
        Pdf.WithLibrary(dir =>
        {
            using (var document = new Document())
            using (var array = new PDFArray(document, false))
            {
                Assert.Throws<KestrelLibraryException>(() => array.Put(3, null), "an index past the end");
                Assert.Throws<ArgumentNullException>(() => new NameTree(null), "a null document");
                Assert.Throws<ArgumentNullException>(() => new PDFStream(null, document, null, null), "a null nozzle");
                var name = new PDFName("X", document, false);
                name.Dispose();
                Assert.Throws<ObjectDisposedException>(() => array.Insert(0, name), "a disposed object as an argument");
                document.Close();
            }
        });
    }
}
