// End-to-end tests of the annotations area, generated from the export
// declarations: free text, line, polygon, polyline, ink and redaction
// annotations made, saved and read back as their classes, and a redaction
// applied so that its word leaves the page.
using System;
using System.Collections.Generic;
using System.Linq;
using Kestrel;

public static class AnnotationAreaTests
{
    private static PointVector Points(params double[] xy)
    {
        var points = new PointVector();
        for (int i = 0; i < xy.Length; i += 2)
            using (var p = new Point(xy[i], xy[i + 1])) points.Add(p);
        return points;
    }

    [Test]
    public static void EveryKindIsMadeSavedAndReadBackAndARedactionApplies()
    {
        Pdf.WithLibrary(dir =>
        {
            string path = dir.File("annotated.pdf");
            using (Document document = Pages.WithText(new[] { "Keep", "Secret", "words" }))
            {
                using (Page page = document.GetPage(0))
                using (var box = new Rect(72, 400, 300, 500))
                using (var red = new Color(1, 0, 0))
                {
                    using (var note = new FreeTextAnnotation(page, box, "/Helv 12 Tf 0 g"))
                    {
                        note.Contents = "A free text note";
                        note.FontSize = 14;
                        note.TextColor = red;
                    }
                    using (var start = new Point(72, 300))
                    using (var end = new Point(300, 320))
                    using (var line = new LineAnnotation(page, box, start, end))
                        line.Width = 2;
                    using (PointVector triangle = Points(100, 100, 200, 100, 150, 180))
                    using (new PolygonAnnotation(page, box, triangle)) { }
                    using (PointVector zigzag = Points(100, 200, 150, 250, 200, 200))
                    using (new PolyLineAnnotation(page, box, zigzag)) { }
                    using (var ink = new InkAnnotation(page, box))
                    using (PointVector stroke = Points(80, 80, 90, 95, 100, 80))
                    {
                        ink.AddScribble(stroke);
                        Assert.Equal(1, ink.NumScribbles, "one stroke");
                        using (PointVector back = ink.GetScribble(0))
                            Assert.Equal(3, back.Count, "its points");
                    }
                    using (var config = new WordFinderConfig())
                    using (var finder = new WordFinder(document, 2, config))
                    using (WordVector words = finder.GetWordList(0))
                    using (Word secret = words.First(w => w.Text == "Secret"))
                    using (QuadVector quads = secret.Quads)
                    using (var redaction = new Redaction(page, quads, red))
                    {
                        redaction.OverlayText = "XXX";
                        Assert.Equal("XXX", redaction.OverlayText, "the overlay text");
                    }
                }
                document.Save(SaveFlags.Full, path);
                document.Close();
            }
            using (var reopened = new Document(path))
            {
                using (Page page = reopened.GetPage(0))
                {
                    var kinds = new List<string>();
                    for (int i = 0; i < page.NumAnnotations; ++i)
                        using (Annotation a = page.GetAnnotation(i)) kinds.Add(a.GetType().Name);
                    Assert.Equal("FreeTextAnnotation LineAnnotation PolygonAnnotation PolyLineAnnotation InkAnnotation Redaction",
                                 string.Join(" ", kinds), "each kind as its class");
                    using (var note = (FreeTextAnnotation)page.GetAnnotation(0))
                        Assert.Equal("A free text note", note.Contents, "the note's text");
                    using (var line = (LineAnnotation)page.GetAnnotation(1))
                    using (Point end = line.EndPoint)
                        Assert.Equal(300.0, end.H, "the line's end");
                }
                Assert.True(reopened.ApplyRedactions(), "redactions applied");
                string redacted = dir.File("redacted.pdf");
                reopened.Save(SaveFlags.Full, redacted);
                reopened.Close();
                // The oracle: pdftotext no longer finds the word.
                string text = Pages.Run("pdftotext", "-f 1 -l 1 \"" + redacted + "\" -");
                Assert.True(text.Contains("Keep") && !text.Contains("Secret"), "pdftotext after redaction: " + text);
            }
        });
    }

    [Test]
    public static void BadAnnotationInputGivesTheDocumentedExceptions()
    {
        Pdf.WithLibrary(dir =>
        {
            using (var document = new Document(Pdf.Make(dir, "one.pdf", 612)))
            using (Page page = document.GetPage(0))
            using (var box = new Rect(0, 0, 100, 100))
            {
                Assert.Throws<ArgumentNullException>(() => new InkAnnotation(page, null), "a null rectangle");
                Assert.Throws<ArgumentNullException>(() => new PolygonAnnotation(page, box, null), "null vertices");
                using (var ink = new InkAnnotation(page, box))
                {
                    Assert.Equal(null, ink.GetScribble(4), "no stroke past the end");
                    Assert.Throws<KestrelLibraryException>(() => page.GetAnnotation(9), "an annotation past the end");
                    ink.Dispose();
                    Assert.Throws<ObjectDisposedException>(() => ink.AddScribble(null), "a disposed annotation");
                }
                document.Close();
            }
        });
    }
}
