// End-to-end tests of content, words, annotations, bookmarks and page
// images through the binding: the sample's steps with their results
// checked, exceptions reaching C# as their .NET types, a word procedure
// overridden in C#, and objects disposed in every order.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using Kestrel;

internal static class Pages
{
    // A letter page with "Quick brown fox" in Helvetica 20 at (72, 700) and
    // a second page; the text's words and their order are known.
    public static Document WithText(string[] words)
    {
        var document = new Document();
        using (var letter = new Rect(0, 0, 612, 792))
        {
            using (document.CreatePage(-2, letter)) { }
            using (document.CreatePage(-2, letter)) { }
        }
        using (Page page = document.GetPage(0))
        using (Content content = page.Content)
        using (var state = new GraphicState())
        using (var textState = new TextState())
        using (var text = new Text())
        using (var font = new Font("Helvetica"))
        using (var at = new Matrix(20, 0, 0, 20, 72, 700))
        using (var run = new TextRun(string.Join(" ", words), font, state, textState, at))
        {
            text.AddRun(run);
            content.AddElement(text);
            page.UpdateContent();
        }
        return document;
    }

    public static string Run(string program, string arguments)
    {
        var start = new ProcessStartInfo(program, arguments) { UseShellExecute = false, RedirectStandardOutput = true };
        using (Process process = Process.Start(start))
        {
            string output = process.StandardOutput.ReadToEnd();
            process.WaitForExit();
            return output;
        }
    }
}

public static class ContentTests
{
    private static readonly string[] Words = { "Quick", "brown", "fox" };

    [Test]
    public static void ContentElementsComeAsTheirOwnClasses()
    {
        Pdf.WithLibrary(dir =>
        {
            string png = System.IO.Path.Combine(AppDomain.CurrentDomain.BaseDirectory, "sample.png");
            string saved = dir.File("elements.pdf");
            using (Document document = Pages.WithText(Words))
            {
                using (Page page = document.GetPage(0))
                using (Content content = page.Content)
                using (var state = new GraphicState())
                using (var path = new Kestrel.Path(state))
                using (var corner = new Point(72, 500))
                using (var image = new Image(png, document))
                using (var place = new Matrix(96, 0, 0, 64, 300, 500))
                {
                    path.AddRect(corner, 100, 50);
                    path.PaintOp = PaintOps.Fill;
                    content.AddElement(path);
                    image.Matrix = place;
                    content.AddElement(image);
                    Assert.Equal(96, image.Width, "the PNG's width");
                    page.UpdateContent();
                }
                document.Save(SaveFlags.Full, saved);
            }
            using (var document = new Document(saved))
            using (Page page = document.GetPage(0))
            using (Content content = page.Content)
            {
                Assert.Equal(3, content.NumElements, "text, path, image");
                var kinds = new List<string>();
                for (int i = 0; i < content.NumElements; ++i)
                    using (Element element = content.GetElement(i))
                        kinds.Add(element.GetType().Name);
                Assert.Equal("Text Path Image", string.Join(" ", kinds), "each element as its class");
                using (var text = (Text)content.GetElement(0))
                using (TextRun run = text.GetRun(0))
                using (Font font = run.Font)
                {
                    Assert.Equal("Quick brown fox", run.Text, "the run's text");
                    Assert.Equal("Helvetica", font.Name, "the run's font");
                }
                using (var path = (Kestrel.Path)content.GetElement(1))
                using (Rect box = path.BoundingBox)
                {
                    Assert.Equal(PaintOps.Fill, path.PaintOp, "the path's paint");
                    Assert.Equal("72 500 172 550", string.Join(" ", box.Left, box.Bottom, box.Right, box.Top), "the path's box");
                }
                using (var image = (Image)content.GetElement(2))
                    Assert.Equal("96 x 64", image.Width + " x " + image.Height, "the image read back");
            }
        });
    }

    [Test]
    public static void WordsAnnotationsAndBookmarksSurviveASave()
    {
        Pdf.WithLibrary(dir =>
        {
            string saved = dir.File("annotated.pdf");
            using (Document document = Pages.WithText(Words))
            {
                using (Page page = document.GetPage(0))
                using (Page second = document.GetPage(1))
                {
                    using (var rect = new Rect(60, 680, 300, 740))
                    using (var square = new SquareAnnotation(page, rect))
                    using (var red = new Color(1.0, 0.0, 0.0))
                    {
                        square.Color = red;
                        square.Contents = "around the words";
                        using (Form appearance = square.GenerateAppearance())
                            square.NormalAppearance = appearance;
                    }
                    using (var config = new WordFinderConfig())
                    using (var finder = new WordFinder(document, 2, config))
                    using (WordVector words = finder.GetWordList(0))
                    using (Word brown = words[1])
                    using (QuadVector quads = brown.Quads)
                    using (var highlight = new HighlightAnnotation(page, quads))
                        Assert.Equal("brown", highlight.GetAnnotatedText(false), "the highlight's text");
                    using (var rect = new Rect(72, 600, 200, 650))
                    using (var link = new LinkAnnotation(page, rect))
                    using (var fit = new Rect(0, 0, 0, 0))
                    using (var destination = new ViewDestination(document, 1, "Fit", fit, 0))
                        link.Destination = destination;
                    using (Bookmark root = document.BookmarkRoot)
                    {
                        root.CreateNewChild(page, "One").Dispose();
                        root.CreateNewChild(second, "Two").Dispose();
                    }
                }
                document.Save(SaveFlags.Full, saved);
            }
            using (var document = new Document(saved))
            using (Page page = document.GetPage(0))
            {
                using (var config = new WordFinderConfig())
                using (var finder = new WordFinder(document, 2, config))
                using (WordVector words = finder.GetWordList(0))
                {
                    var found = new List<string>();
                    for (int i = 0; i < words.Count; ++i)
                        using (Word word = words[i]) found.Add(word.Text);
                    Assert.Equal(string.Join(" ", Words), string.Join(" ", found), "the words");
                    string text = Pages.Run("pdftotext", "-f 1 -l 1 \"" + saved + "\" -");
                    Assert.Equal(string.Join(" ", Words), text.Trim(), "pdftotext agrees");
                    using (Word quick = words[0])
                    using (QuadVector quads = quick.Quads)
                    using (Quad quad = quads[0])
                    using (Rect box = quad.ToRect())
                        Assert.True(Math.Abs(box.Left - 72) < 0.5 && box.Bottom < 700 && box.Top > 710, "the first word's place: " + box);
                }
                var kinds = new List<string>();
                for (int i = 0; i < page.NumAnnotations; ++i)
                    using (Annotation annotation = page.GetAnnotation(i))
                        kinds.Add(annotation.GetType().Name + ":" + annotation.Subtype);
                Assert.Equal("SquareAnnotation:Square HighlightAnnotation:Highlight LinkAnnotation:Link", string.Join(" ", kinds),
                             "the annotations as their kinds");
                using (var square = (SquareAnnotation)page.GetAnnotation(0))
                using (Color color = square.Color)
                using (Form appearance = square.NormalAppearance)
                {
                    Assert.True(appearance != null, "the square keeps its appearance");
                    Assert.Equal("around the words", square.Contents, "the square's contents");
                    Assert.Equal("1 0 0", string.Join(" ", color.Value), "the square's color");
                }
                using (var link = (LinkAnnotation)page.GetAnnotation(2))
                using (ViewDestination destination = link.Destination)
                    Assert.Equal(1, destination.PageNumber, "the link's page");
                using (Bookmark root = document.BookmarkRoot)
                using (Bookmark first = root.FirstChild)
                using (Bookmark second = first.Next)
                using (ViewDestination where = second.ViewDestination)
                {
                    Assert.Equal("One Two", first.Title + " " + second.Title, "the bookmarks");
                    Assert.Equal(1, where.PageNumber, "the second bookmark's page");
                }
            }
        });
    }

    [Test]
    public static void APageDrawnIntoAnImageIsSavedAsPng()
    {
        Pdf.WithLibrary(dir =>
        {
            string png = dir.File("page.png");
            using (Document document = Pages.WithText(Words))
            using (Page page = document.GetPage(0))
            using (Rect area = page.MediaBox)
            using (var parameters = new PageImageParams())
            {
                parameters.HorizontalResolution = 72;
                parameters.VerticalResolution = 72;
                using (Image image = page.GetImage(area, parameters))
                {
                    Assert.Equal("612 x 792", image.Width + " x " + image.Height, "one pixel a point");
                    image.Save(png, ImageType.PNG);
                }
            }
            // The text's dark pixels are where the text is: mean of a band
            // through it against the empty band below.
            string identify = Pages.Run("convert", "\"" + png + "\" -colorspace Gray -format \"%[fx:mean]\" info:");
            Assert.True(identify.Trim().Length > 0 && double.Parse(identify.Trim(), System.Globalization.CultureInfo.InvariantCulture) < 0.999,
                        "the page image has ink: " + identify);
            string text = Pages.Run("convert", "\"" + png + "\" -crop 200x30+72+70 -colorspace Gray -format \"%[fx:mean]\" info:");
            string blank = Pages.Run("convert", "\"" + png + "\" -crop 200x30+72+400 -colorspace Gray -format \"%[fx:mean]\" info:");
            double t = double.Parse(text.Trim(), System.Globalization.CultureInfo.InvariantCulture);
            double b = double.Parse(blank.Trim(), System.Globalization.CultureInfo.InvariantCulture);
            Assert.True(t < 0.95 && b > 0.999, string.Format("ink in the text's band ({0}) and none below ({1})", t, b));
        });
    }

    // Collects the words until it has enough; then answers false.
    private sealed class FirstWords : WordProc
    {
        public readonly List<string> Seen = new List<string>();
        public int Wanted;
        public override bool Call(WordFinder finder, Word word, int page)
        {
            Seen.Add(word.Text + "@" + page);
            return Seen.Count < Wanted;
        }
    }

    private sealed class Throwing : WordProc
    {
        public override bool Call(WordFinder finder, Word word, int page) { throw new InvalidOperationException("from C#: " + word.Text); }
    }

    [Test]
    public static void AWordProcedureOverriddenInCSharpHearsTheWords()
    {
        Pdf.WithLibrary(dir =>
        {
            using (Document document = Pages.WithText(Words))
            using (var config = new WordFinderConfig())
            using (var finder = new WordFinder(document, 2, config))
            {
                using (var all = new FirstWords { Wanted = 100 })
                {
                    Assert.True(finder.EnumWords(0, all), "went through every word");
                    Assert.Equal("Quick@0 brown@0 fox@0", string.Join(" ", all.Seen), "every word once, in order");
                }
                using (var two = new FirstWords { Wanted = 2 })
                {
                    Assert.True(!finder.EnumWords(0, two), "stopped by the procedure");
                    Assert.Equal(2, two.Seen.Count, "no word after false");
                }
                using (var throwing = new Throwing())
                {
                    var e = Assert.Throws<InvalidOperationException>(() => finder.EnumWords(0, throwing), "the override's exception");
                    Assert.Equal("from C#: Quick", e.Message, "raised once, after the first word");
                }
                // The finder works on after a failed walk.
                using (WordVector words = finder.GetWordList(0))
                    Assert.Equal(3, words.Count, "the finder after the failure");
            }
        });
    }

    [Test]
    public static void ExceptionsReachCSharpAsTheirTypes()
    {
        Pdf.WithLibrary(dir =>
        {
            using (Document document = Pages.WithText(Words))
            using (Page page = document.GetPage(0))
            using (Content content = page.Content)
            {
                Assert.Throws<ArgumentNullException>(() => content.AddElement(null), "a null element");
                Assert.Throws<KestrelLibraryException>(() => content.GetElement(5), "an element index past the end");
                using (var config = new WordFinderConfig())
                using (var finder = new WordFinder(document, 2, config))
                using (WordVector words = finder.GetWordList(0))
                    Assert.Throws<ArgumentOutOfRangeException>(() => words[3].Dispose(), "a vector index past the end");
                Assert.Throws<ApplicationException>(() => new Font("No Such Font Anywhere"), "an unknown font");
                Assert.Throws<FileNotFoundException>(() => new Image(dir.File("missing.png"), document), "a missing image file");
                using (var rect = new Rect(0, 0, 10, 10))
                using (var square = new SquareAnnotation(page, rect))
                    Assert.Throws<ApplicationException>(() => square.Opacity = 2, "an opacity above 1");
                // Each failure left nothing pending: the next call works.
                Assert.Equal(1, content.NumElements, "the content after the failures");
            }
        });
    }

    [Test]
    public static void ObjectsDisposedInEveryOrderRunClean()
    {
        // Each order disposes the same set of proxies; the library ends
        // before, between or after them.
        for (int order = 0; order < 4; ++order)
        {
            int o = order;
            Threads.Run(() =>
            {
                var library = new Library();
                Document document = Pages.WithText(Words);
                Page page = document.GetPage(0);
                Content content = page.Content;
                Element element = content.GetElement(0);
                var config = new WordFinderConfig();
                var finder = new WordFinder(document, 2, config);
                WordVector words = finder.GetWordList(0);
                Word word = words[0];
                QuadVector quads = word.Quads;
                var rect = new Rect(0, 0, 10, 10);
                var square = new SquareAnnotation(page, rect);
                Bookmark root = document.BookmarkRoot;
                var proxies = new List<NativeProxy> { document, page, content, element, config, finder, words, word, quads, rect, square, root };
                if (o == 1) proxies.Reverse();
                if (o == 2)
                {
                    // Parts before their owners' owners, owners in between.
                    proxies = new List<NativeProxy> { element, document, word, page, quads, finder, square, content, root, words, rect, config };
                }
                if (o == 3) library.Terminate();
                foreach (NativeProxy proxy in proxies) proxy.Dispose();
                foreach (NativeProxy proxy in proxies) Assert.True(proxy.IsDisposed, "disposed");
                if (o != 3) library.Terminate();
                library.Dispose();
            });
        }
    }
}
