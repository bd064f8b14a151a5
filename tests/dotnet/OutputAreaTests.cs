// End-to-end tests of the output area, generated from the export
// declarations: a text watermark, PostScript printed to a file, the
// optimizer, a PDF/A copy and a drawing with smoothing into memory.
using System;
using System.IO;
using Kestrel;

public static class OutputAreaTests
{
    [Test]
    public static void WatermarkPrintOptimizeConvertAndDraw()
    {
        Pdf.WithLibrary(dir =>
        {
            using (Document document = Pages.WithText(new[] { "Output", "jobs" }))
            {
                using (var text = new WatermarkTextParams())
                using (var font = new Font("Helvetica"))
                using (var placement = new WatermarkParams())
                {
                    text.Text = "DRAFT";
                    text.Font = font;
                    text.FontSize = 48;
                    placement.Opacity = 0.5f;
                    document.Watermark(text, placement);
                }
                string watermarked = dir.File("watermarked.pdf");
                document.Save(SaveFlags.Full, watermarked);
                Assert.True(Pages.Run("pdftotext", "\"" + watermarked + "\" -").Contains("DRAFT"), "pdftotext reads the watermark");

                string ps = dir.File("printed.ps");
                using (var print = new PrintUserParams())
                {
                    print.StartPage = 0;
                    print.EndPage = 0;
                    document.PrintToFile(print, ps);
                }
                Assert.True(File.ReadAllText(ps).StartsWith("%!PS"), "a PostScript file");

                string optimized = dir.File("optimized.pdf");
                using (var optimizer = new PDFOptimizer())
                    optimizer.Optimize(document, optimized);
                using (var reopened = new Document(optimized))
                {
                    Assert.Equal(2, reopened.NumPages, "the optimized file's pages");
                    reopened.Close();
                }
                var optimizedStream = new MemoryStream();
                using (var optimizer = new PDFOptimizer())
                    optimizer.Optimize(document, optimizedStream);
                optimizedStream.Position = 0;
                using (var fromStream = new Document(optimizedStream))
                {
                    Assert.Equal(2, fromStream.NumPages, "optimized into a stream and read back from it");
                    fromStream.Close();
                }

                SaveFlags flags;
                using (var parameters = new PDFAConvertParams())
                using (Document pdfa = document.CloneAsPDFADocument(PDFAType.PDFA2b, parameters, out flags))
                {
                    Assert.True(pdfa != null, "a PDF/A copy");
                    string conforming = dir.File("pdfa.pdf");
                    pdfa.Save(flags, conforming);
                    pdfa.Close();
                    Assert.True(Pages.Run("qpdf", "--check " + conforming).Contains("No syntax or stream encoding errors"), "qpdf --check");
                }

                using (Page page = document.GetPage(0))
                using (var draw = new DrawParams())
                using (var scale = new Matrix(0.25, 0, 0, 0.25, 0, 0))
                using (var area = new Rect(0, 0, 153, 198))
                {
                    draw.Matrix = scale;
                    draw.DestRect = area;
                    draw.SmoothFlags = 1;
                    Assert.Equal(1, draw.SmoothFlags, "smoothing");
                    using (ByteVector pixels = page.DrawContents(draw))
                        Assert.True(pixels.Count > 0, "pixels drawn into memory: " + pixels.Count);
                }
                document.Close();
            }
        });
    }

    [Test]
    public static void BadOutputInputGivesTheDocumentedExceptions()
    {
        Pdf.WithLibrary(dir =>
        {
            using (var document = new Document(Pdf.Make(dir, "one.pdf", 612)))
            using (var optimizer = new PDFOptimizer())
            {
                Assert.Throws<ArgumentNullException>(() => optimizer.Optimize(null, dir.File("x.pdf")), "a null document");
                Assert.Throws<ArgumentNullException>(() => document.Watermark((WatermarkTextParams)null, null), "null parameters");
                var print = new PrintUserParams();
                print.Dispose();
                Assert.Throws<ObjectDisposedException>(() => document.PrintToFile(print, dir.File("x.ps")), "disposed parameters");
                document.Close();
            }
        });
    }
}
