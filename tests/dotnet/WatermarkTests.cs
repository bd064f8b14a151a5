// End-to-end tests of watermark parameters through the binding.
using System;
using Kestrel;

internal static class WatermarkTests
{
    private static PageRange RangeOfDroppedParams()
    {
        // Nothing but the range's proxy refers to the parameters.
        return new WatermarkParams().TargetRange;
    }

    [Test]
    public static void ATargetRangeKeepsItsParametersAlive()
    {
        Pdf.WithLibrary(dir =>
        {
            PageRange range = RangeOfDroppedParams();
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
            Assert.Equal(0x7FFFFFFF, range.EndPage, "the default end");
            range.EndPage = 1;
            Assert.Equal(1, range.EndPage, "edited in place");
            Assert.True(!range.OwnsNativeObject, "a part of the parameters");
            range.Dispose();

            string path = Pdf.Make(dir, "three.pdf", 612, 612, 612);
            string saved = dir.File("saved.pdf");
            using (var source = new Document(path))
            using (var document = new Document(path))
            using (Page page = source.GetPage(0))
            using (var parameters = new WatermarkParams())
            {
                parameters.TargetRange.EndPage = 1;
                parameters.Opacity = 0.5f;
                document.Watermark(page, parameters);
                document.Save(SaveFlags.Full, saved);
            }
            using (var reopened = new Document(saved))
            using (Page first = reopened.GetPage(0))
            using (PDFDict dict = first.PDFDict)
                Assert.True(dict.Contains("Contents"), "the watermark gave the page content");
        });
    }
}
