// End-to-end tests of the content area, generated from the export
// declarations: a path's segments as their classes, an extended graphic
// state, a clip and a marked container, saved and read back.
using System;
using System.Linq;
using Kestrel;
using PdfPath = Kestrel.Path;

public static class ContentAreaTests
{
    [Test]
    public static void SegmentsStatesAndClipsSurviveASave()
    {
        Pdf.WithLibrary(dir =>
        {
            string path = dir.File("content.pdf");
            using (var document = new Document(Pdf.Make(dir, "one.pdf", 612)))
            {
                using (Page page = document.GetPage(0))
                using (Content content = page.Content)
                using (var state = new GraphicState())
                using (var extended = new ExtendedGraphicState())
                using (var shape = new PdfPath())
                using (var a = new Point(100, 100))
                using (var b = new Point(300, 100))
                using (var c = new Point(300, 300))
                using (var clip = new Clip())
                using (var window = new PdfPath())
                using (var corner = new Point(50, 50))
                {
                    extended.OpacityForOtherThanStroking = 0.5;
                    extended.TextKnockout = true;
                    state.ExtendedGraphicState = extended;
                    shape.GraphicState = state;
                    shape.MoveTo(a);
                    shape.AddLine(b);
                    shape.AddCurveV(c, a);
                    shape.ClosePath();
                    using (SegmentPtrVector segments = shape.Segments)
                        Assert.Equal("MoveTo LineTo CurveToV ClosePath",
                                     string.Join(" ", segments.Select(s => s.GetType().Name)), "segments as their classes");
                    window.AddRect(corner, 400, 400);
                    clip.AddElement(window);
                    shape.Clip = clip;
                    content.AddElement(shape);
                    page.UpdateContent();
                }
                document.Save(SaveFlags.Full, path);
                document.Close();
            }
            using (var reopened = new Document(path))
            using (Page page = reopened.GetPage(0))
            using (Content content = page.Content)
            using (var shape = (PdfPath)content.GetElement(0))
            using (GraphicState state = shape.GraphicState)
            using (ExtendedGraphicState extended = state.ExtendedGraphicState)
            using (Clip clip = shape.Clip)
            using (SegmentPtrVector segments = shape.Segments)
            {
                Assert.Equal(0.5, extended.OpacityForOtherThanStroking, "the fill opacity");
                Assert.True(extended.TextKnockout, "knockout");
                Assert.Equal(1, clip.NumElements(), "one clipping path");
                Assert.Equal(4, segments.Count, "four segments");
                using (var curve = (CurveToV)segments[2])
                using (Point end = curve.Point3)
                    Assert.Equal(100.0, end.V, "the curve ends where it began");
                reopened.Close();
            }
            Assert.True(Pages.Run("qpdf", "--check " + path).Contains("No syntax or stream encoding errors"), "qpdf --check");
        });
    }

    [Test]
    public static void BadContentInputGivesTheDocumentedExceptions()
    {
        Pdf.WithLibrary(dir =>
        {
            using (var clip = new Clip())
            {
                Assert.Throws<ArgumentNullException>(() => clip.AddElement(null), "a null element");
                Assert.Throws<KestrelLibraryException>(() => clip.GetElement(2), "an element past the end");
                Assert.Throws<ArgumentNullException>(() => new MoveTo(null), "a null point");
                var segment = new LineTo(1, 2);
                segment.Dispose();
                Assert.Throws<ObjectDisposedException>(() => { var p = segment.Point; }, "a disposed segment");
            }
        });
    }
}
