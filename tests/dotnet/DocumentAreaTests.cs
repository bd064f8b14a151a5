// End-to-end tests of the documents area, generated from the export
// declarations: documents through .NET streams, page labels, attachments in
// a portfolio, XMP properties, name trees and the object walk.
using System;
using System.IO;
using System.Linq;
using Kestrel;

public static class DocumentAreaTests
{
    private sealed class Count : PDFObjectEnumProc
    {
        public int Seen;
        public override bool Call(PDFObject key, PDFObject value) { ++Seen; return true; }
    }

    [Test]
    public static void ADocumentGoesThroughStreamsWithLabelsAttachmentsAndMetadata()
    {
        Pdf.WithLibrary(dir =>
        {
            string note = dir.File("note.txt");
            File.WriteAllText(note, "attached from .NET");
            var saved = new MemoryStream();
            using (var document = new Document(Pdf.Make(dir, "four.pdf", 612, 612, 612, 612)))
            {
                using (var labels = new PageLabelVector
                       {
                           new PageLabel(0, PageLabelNumberStyle.LowerRoman),
                           new PageLabel(2, PageLabelNumberStyle.Decimal, "A-", 1),
                       })
                    document.PageLabels = labels;
                Assert.Equal("ii", document.FindLabelForPageNum(1), "a roman label");
                Assert.Equal(3, document.FindPageNumForLabel("A-2"), "a page by its label");

                using (var attachment = new FileAttachment(document, note))
                    Assert.Equal((int)new FileInfo(note).Length, attachment.FileSize, "embedded size");
                document.CreateCollection();
                using (Collection portfolio = document.Collection)
                using (CollectionSchema schema = portfolio.Schema)
                using (var field = new CollectionSchemaField("Size", 1))
                    schema.AddField(field);

                document.SetXMPMetadataProperty("http://purl.org/dc/elements/1.1/", "dc", "source", "the C# tests");
                Assert.Equal("the C# tests", document.GetXMPMetadataProperty("http://purl.org/dc/elements/1.1/", "source"), "XMP");
                using (NameTree tree = document.CreateNameTree("JavaScript"))
                    Assert.True(tree != null, "a name tree");
                using (var count = new Count())
                {
                    document.EnumIndirectPDFObjects(count);
                    Assert.True(count.Seen > 5, "the indirect objects walked: " + count.Seen);
                }
                document.Save(SaveFlags.Full, saved);
                document.Close();
            }
            File.WriteAllBytes(dir.File("saved.pdf"), saved.ToArray());
            saved.Position = 0;
            using (var reopened = new Document(saved))
            {
                Assert.Equal(4, reopened.NumPages, "pages read from the stream");
                using (PageLabelVector labels = reopened.PageLabels)
                    Assert.Equal("LowerRoman Decimal", string.Join(" ", labels.Select(l => l.NumberStyle)), "labels");
                using (FileAttachmentPtrVector attachments = reopened.Attachments)
                using (FileAttachment only = attachments.Single())
                {
                    Assert.Equal("note.txt", only.FileName, "the attachment's name");
                    only.SaveToFile(dir.File("out.txt"));
                    Assert.Equal("attached from .NET", File.ReadAllText(dir.File("out.txt")), "its bytes");
                }
                using (Collection portfolio = reopened.Collection)
                    Assert.True(portfolio != null, "a portfolio");
                reopened.Close();
            }
            // The oracle: qpdf lists the attachment and finds the file sound.
            Assert.True(Pages.Run("qpdf", "--list-attachments " + dir.File("saved.pdf")).Contains("note.txt"), "qpdf --list-attachments");
        });
    }

    [Test]
    public static void BadStreamsAndDocumentInputGiveTheDocumentedExceptions()
    {
        Pdf.WithLibrary(dir =>
        {
            Assert.Throws<ArgumentNullException>(() => new Document((Stream)null), "a null stream");
            using (var damaged = new MemoryStream(System.Text.Encoding.ASCII.GetBytes("%PDF-1.4\nnot really\n")))
                Assert.True(Assert.Throws<KestrelLibraryException>(() => new Document(damaged), "a damaged stream").ErrorCode != 0, "code");
            using (var document = new Document(Pdf.Make(dir, "one.pdf", 612)))
            {
                Assert.Throws<FileNotFoundException>(() => new FileAttachment(document, dir.File("none.txt")), "a missing file to attach");
                Assert.Throws<ArgumentNullException>(() => document.Save(SaveFlags.Full, (Stream)null), "a null stream to save to");
                document.Close();
            }
        });
    }
}
