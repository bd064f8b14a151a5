// End-to-end tests of the color area, generated from the export
// declarations: calibrated, indexed, separation and DeviceN spaces with
// tint functions, a shading pattern as a color, and a spot color saved and
// read back from a page.
using System;
using System.Linq;
using Kestrel;
using PdfPath = Kestrel.Path;

public static class ColorAreaTests
{
    private static DoubleVector Values(params double[] values) { return new DoubleVector(values); }

    [Test]
    public static void SpacesFunctionsAndPatternsMakeColorsThatSurviveASave()
    {
        Pdf.WithLibrary(dir =>
        {
            string path = dir.File("spot.pdf");
            using (var document = new Document(Pdf.Make(dir, "one.pdf", 612)))
            {
                using (DoubleVector white = Values(0.9505, 1, 1.089))
                using (var lab = new LabColorSpace(white))
                using (var calRgb = new CalRGBColorSpace(white))
                {
                    Assert.Equal(3, lab.NumComponents, "Lab");
                    Assert.Equal(3, calRgb.NumComponents, "CalRGB");
                }
                using (NamedColorSpace cmyk = NamedColorSpace.MakeDeviceCMYK())
                using (NamedColorSpace rgb = NamedColorSpace.MakeDeviceRGB())
                using (DoubleVector domain = Values(0, 1))
                using (DoubleVector c0 = Values(0, 0, 0, 0))
                using (DoubleVector c1 = Values(0, 0.6, 1, 0))
                using (var tint = new ExponentialFunction(domain, 4, c0, c1, 1))
                using (var spot = new SeparationColorSpace("Spot Orange", cmyk, tint))
                using (var names = new StringVector { "Spot Orange", "Spot Blue" })
                using (DoubleVector range = Values(0, 1, 0, 1, 0, 1, 0, 1))
                using (DoubleVector domain2 = Values(0, 1, 0, 1))
                using (var calc = new PostScriptCalculatorFunction(domain2, range, "{ 0 0 }"))
                using (var deviceN = new DeviceNColorSpace(names, cmyk, calc))
                using (var lookup = new Int32Vector { 255, 0, 0, 0, 0, 255 })
                using (var indexed = new IndexedColorSpace(rgb, 1, lookup))
                {
                    Assert.Equal(1, tint.NInputs, "one input");
                    Assert.Equal(4, tint.NOutputs, "four outputs");
                    Assert.Equal(2, deviceN.NumComponents, "two inks");
                    Assert.Equal(1, indexed.HiVal, "two entries");
                    // The table crosses as .NET's 32-bit integers, both ways.
                    using (Int32Vector back = indexed.Lookup)
                        Assert.Equal("255 0 0 0 0 255", string.Join(" ", back), "the lookup table");
                    using (DoubleVector t = Values(0.5))
                    using (var orange = new Color(spot, t))
                    using (Page page = document.GetPage(0))
                    using (Content content = page.Content)
                    using (var state = new GraphicState())
                    using (var shape = new PdfPath())
                    using (var corner = new Point(100, 100))
                    {
                        state.FillColor = orange;
                        shape.GraphicState = state;
                        shape.AddRect(corner, 200, 200);
                        shape.PaintOp = PaintOps.Fill;
                        content.AddElement(shape);
                        page.UpdateContent();
                    }
                    using (var coords = new PointVector())
                    using (var from = new Point(0, 0))
                    using (var to = new Point(100, 0))
                    using (var functions = new FunctionPtrVector { tint })
                    {
                        coords.Add(from);
                        coords.Add(to);
                        using (var pattern = new AxialShadingPattern(spot, coords, functions))
                        using (var shaded = new Color(pattern))
                        using (Pattern back = shaded.Pattern)
                            Assert.True(back is AxialShadingPattern, "the pattern as its class: " + back.GetType().Name);
                    }
                }
                document.Save(SaveFlags.Full, path);
                document.Close();
            }
            using (var reopened = new Document(path))
            using (Page page = reopened.GetPage(0))
            using (Content content = page.Content)
            using (Element element = content.GetElement(0))
            using (GraphicState state = ((PdfPath)element).GraphicState)
            using (Color fill = state.FillColor)
            using (var space = (SeparationColorSpace)fill.Space)
            {
                Assert.Equal("Spot Orange", space.SeparationName, "the spot color's ink");
                Assert.Equal(0.5, fill.Value[0], "its tint");
                reopened.Close();
            }
        });
    }

    [Test]
    public static void BadColorInputGivesTheDocumentedExceptions()
    {
        Pdf.WithLibrary(dir =>
        {
            using (NamedColorSpace cmyk = NamedColorSpace.MakeDeviceCMYK())
            {
                Assert.Throws<ArgumentNullException>(() => new SeparationColorSpace("Ink", cmyk, null), "a null tint function");
                Assert.Throws<ArgumentNullException>(() => new LabColorSpace(null), "a null white point");
                using (var lookup = new Int32Vector { 1, 2, 3 })
                    Assert.Throws<ApplicationException>(() => new IndexedColorSpace(cmyk, 1, lookup), "a table too short");
                var disposed = NamedColorSpace.MakeDeviceRGB();
                disposed.Dispose();
                Assert.Throws<ObjectDisposedException>(() => { var n = disposed.NumComponents; }, "a disposed space");
            }
        });
    }
}
