// End-to-end tests of the fonts area, all of it generated from the export
// declarations: a document's fonts as a list, their metrics and encodings,
// the system's fonts, and embedding with a report procedure.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using Kestrel;

public static class FontTests
{
    private sealed class Reports : ReportProc
    {
        public readonly List<string> Seen = new List<string>();
        public override void Call(int kind, string message, string text) { Seen.Add(kind + ": " + message); }
    }

    [Test]
    public static void ADocumentsFontsAreListedMeasuredAndEmbedded()
    {
        Pdf.WithLibrary(dir =>
        {
            string path = dir.File("fonts.pdf");
            using (Document document = Pages.WithText(new[] { "Fonts", "of", "a", "page" }))
            {
                using (FontVector fonts = document.GetFonts(0, 1))
                {
                    // A list as .NET code expects: Count, foreach and LINQ.
                    Assert.Equal(1, fonts.Count, "one font on the pages");
                    List<string> names = fonts.Select(f => f.Name).ToList();
                    Assert.True(names[0].Contains("Helvetica"), "the font: " + names[0]);
                    using (Font font = fonts[0])
                    {
                        Assert.True(font.Ascent > 0 && font.Descent < 0, "ascent " + font.Ascent + ", descent " + font.Descent);
                        Assert.True(font.CapHeight > 0 && font.CapHeight < font.Ascent + 1, "cap height " + font.CapHeight);
                        Assert.Equal(0, font.WritingMode, "horizontal");
                        using (EncodingInfo encoding = font.EncodingInfo)
                        using (StringVector chars = encoding.CharNames)
                        {
                            Assert.Equal(256, chars.Count, "a name for each code");
                            Assert.Equal("A", chars[65], "code 65");
                        }
                    }
                }
                var reports = new Reports();
                using (reports)
                    document.EmbedFonts(0, null, null, reports);
                document.Save(SaveFlags.Full, path);
                document.Close();
            }
            using (var reopened = new Document(path))
            using (FontVector loaded = reopened.GetFonts(0, 0))
            {
                Assert.Equal(1, loaded.Count, "the saved page's font");
                using (Font font = loaded[0])
                    Assert.True(font.Embedded, "embedded: " + font.Name);
            }
        });
    }

    [Test]
    public static void SystemFontsAndVectorsBehaveAsLists()
    {
        Pdf.WithLibrary(dir =>
        {
            using (FontVector system = Font.FontList)
            {
                Assert.True(system.Count > 0, "the system has fonts");
                Assert.True(system.Any(f => f.Name.Length > 0), "named fonts");
            }
            using (var font = new Font("Helvetica", 0, 0))
            using (var list = new FontVector())
            {
                list.Add(font);
                list.Insert(0, font);
                Assert.Equal(2, list.Count, "two copies");
                using (FontVector copy = list.GetRange(1, 1))
                    Assert.Equal(1, copy.Count, "a range");
                list.RemoveAt(0);
                Assert.Equal(1, list.Count, "one left");
                Assert.Throws<ArgumentOutOfRangeException>(() => { var f = list[1]; }, "past the end");
                Assert.Throws<ArgumentOutOfRangeException>(() => list.RemoveAt(-1), "before the start");
                Assert.Throws<ArgumentNullException>(() => list.Add(null), "a null font");
                list.Clear();
                Assert.Equal(0, list.Count, "cleared");
                font.Dispose();
                Assert.Throws<ObjectDisposedException>(() => { var n = font.Ascent; }, "a disposed font");
                Assert.Throws<ObjectDisposedException>(() => list.Add(font), "a disposed font as an argument");
            }
        });
    }
}

// The conventions every area shares: documents' pages as a list, geometry
// as values, and each kind of bad input as the documented .NET exception.
public static class ConventionTests
{
    [Test]
    public static void PagesAreAReadOnlyListAndGeometryComparesByValue()
    {
        Pdf.WithLibrary(dir =>
        {
            using (var document = new Document(Pdf.Make(dir, "three.pdf", 100, 200, 300)))
            {
                IReadOnlyList<Page> pages = document.Pages;
                Assert.Equal(3, pages.Count, "count");
                var widths = pages.Select(p => { using (p) using (Rect box = p.MediaBox) return box.Width; }).ToList();
                Assert.Equal("100 200 300", string.Join(" ", widths), "widths in order");
                Assert.Throws<ArgumentOutOfRangeException>(() => { var p = pages[3]; }, "page past the end");
                Assert.Throws<ArgumentOutOfRangeException>(() => { var p = pages[-1]; }, "page before the start");
                using (Page first = pages[0])
                using (Rect box = first.MediaBox)
                using (var same = new Rect(0, 0, 100, 792))
                using (var other = new Rect(0, 0, 101, 792))
                {
                    Assert.True(box.Equals(same) && box == same && box.GetHashCode() == same.GetHashCode(), "equal rectangles");
                    Assert.True(box != other && !box.NearlyEquals(other), "different rectangles");
                    Assert.True(new HashSet<Rect> { box, same }.Count == 1, "one value in a set");
                }
                using (var m = new Matrix(1, 0, 0, 1, 5, 6))
                using (var n = new Matrix(1, 0, 0, 1, 5, 6))
                    Assert.True(m == n && m.NearlyEquals(n) && m.H == 5, "equal matrices");
                document.Close();
            }
        });
    }

    [Test]
    public static void BadInputGivesTheDocumentedExceptions()
    {
        Pdf.WithLibrary(dir =>
        {
            string missing = dir.File("missing.pdf");
            Assert.Equal(missing, Assert.Throws<FileNotFoundException>(() => new Document(missing), "missing file").FileName, "file name");

            string damaged = dir.File("damaged.pdf");
            File.WriteAllText(damaged, "%PDF-1.4\nthis is not a PDF body\n");
            var e = Assert.Throws<KestrelLibraryException>(() => new Document(damaged), "damaged file");
            Assert.Equal(damaged, e.Title, "the title names the damaged file");
            Assert.True(e.ErrorCode != 0, "an engine code");

            Assert.Throws<ArgumentNullException>(() => new Document((string)null), "null path");
            var document = new Document(Pdf.Make(dir, "one.pdf", 612));
            Assert.Throws<KestrelLibraryException>(() => document.GetPage(1), "GetPage past the end");
            document.Close();
            document.Dispose();
            Assert.Throws<ObjectDisposedException>(() => { var n = document.NumPages; }, "disposed document");
            Assert.Throws<ObjectDisposedException>(() => { var p = document.Pages; }, "pages of a disposed document");
        });
    }
}
