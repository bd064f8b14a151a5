// End-to-end tests of the images area, generated from the export
// declarations: an image imported from a .NET stream, its samples, copies
// and collections saved as image files, and the errors of bad input.
using System;
using System.IO;
using System.Linq;
using Kestrel;

public static class ImageTests
{
    private static string SamplePng
    {
        get { return System.IO.Path.Combine(AppDomain.CurrentDomain.BaseDirectory, "sample.png"); }
    }

    [Test]
    public static void AnImageFromAStreamIsReadCopiedAndSavedInACollection()
    {
        Pdf.WithLibrary(dir =>
        {
            using (var document = new Document())
            using (FileStream png = File.OpenRead(SamplePng))
            using (var image = new Image(png, document))
            {
                Assert.Equal(96, image.Width, "width");
                Assert.Equal(64, image.Height, "height");
                Assert.Equal(3, image.NumberComponents, "RGB");
                Assert.True(!image.IsImageMask && !image.DidWarningsOccurDuringImport, "a clean color image");
                using (ByteVector samples = image.Data)
                {
                    Assert.Equal(96 * 64 * 3, samples.Count, "one byte a sample");
                    Assert.True(samples.Any(b => b != samples[0]), "not one flat color");
                }
                using (Image half = image.ChangeResolution(36))
                    Assert.True(half.Width < image.Width && half.Height < image.Height, "resampled: " + half.Width + " x " + half.Height);
                using (Image copy = image.Clone())
                using (var collection = new ImageCollection(copy))
                using (var parameters = new ImageSaveParams())
                {
                    collection.Append(image);
                    Assert.Equal(2, collection.Count, "two images");
                    string tiff = dir.File("two.tif");
                    // A flag of the record, which the save checks against the images.
                    Assert.True(!parameters.ReverseGray, "off by default");
                    parameters.ReverseGray = true;
                    Assert.True(parameters.ReverseGray, "set");
                    Assert.Throws<ApplicationException>(() => collection.Save(tiff, ImageType.TIFF, parameters), "reversed gray of RGB");
                    parameters.ReverseGray = false;
                    collection.Save(tiff, ImageType.TIFF, parameters);
                    Assert.True(new FileInfo(tiff).Length > 96 * 64, "a TIFF of the pages");
                    // The oracle: ImageMagick reads two pages of 96 x 64.
                    Assert.Equal("96x64 96x64", Pages.Run("identify", "-format \"%wx%h \" " + tiff).Trim(), "identify");
                    using (Image second = collection.GetImage(1))
                        Assert.Equal(96, second.Width, "the appended image");
                }
            }
        });
    }

    [Test]
    public static void BadImageInputGivesTheDocumentedExceptions()
    {
        Pdf.WithLibrary(dir =>
        {
            using (var document = new Document())
            {
                Assert.Throws<ArgumentNullException>(() => new Image((Stream)null, document), "a null stream");
                Assert.Throws<FileNotFoundException>(() => new ImageCollection(dir.File("none.png"), document), "a missing file");
                using (var damaged = new MemoryStream(new byte[] { 0x89, (byte)'P', (byte)'N', (byte)'G', 1, 2, 3 }))
                    Assert.True(Assert.Throws<ApplicationException>(() => new Image(damaged, document), "a damaged image")
                                  .Message.StartsWith("libpng:"), "the reader's message");
                using (var collection = new ImageCollection())
                {
                    Assert.Throws<ArgumentOutOfRangeException>(() => collection.GetImage(0), "an index past the end");
                    Assert.Throws<ArgumentNullException>(() => collection.Append(null), "a null image");
                }
                var image = new Image(SamplePng, document);
                image.Dispose();
                Assert.Throws<ObjectDisposedException>(() => { var w = image.Width; }, "a disposed image");
                Assert.Throws<ObjectDisposedException>(() => new ImageCollection(image), "a disposed image as an argument");
            }
        });
    }
}
