// A .NET program that uses the library through its P/Invoke binding
// (Kestrel.dll).
//
//   mono KestrelSample.exe                       makes a document of three pages with
//                                                its information, text in two fonts, a
//                                                path, an image, annotations and
//                                                bookmarks, saves it, reopens it and
//                                                prints what it finds; then gives a copy
//                                                a layer, an attachment and a watermark,
//                                                converts it to PDF/A, prints it to a
//                                                PostScript file and optimizes it
//   mono KestrelSample.exe FILE.pdf [PASSWORD]   prints the file's page count, version,
//                                                information, page boxes, the words and
//                                                annotations of page 1 and the bookmarks,
//                                                and saves a copy of it
//
// Both draw page 1 into a PNG file.
//
// Both write into the temporary folder (TMPDIR, else /tmp) and say where.
using System;
using System.IO;
using Kestrel;

internal static class Sample
{
    // The pages printed in full; the rest are counted.
    private const int PagesShown = 10;
    private const int WordsShown = 40;

    private static readonly string[] InfoKeys = { "Title", "Author", "Subject", "Keywords", "Creator", "Producer" };

    private static int Main(string[] args)
    {
        if (args.Length > 2 || (args.Length > 0 && args[0].StartsWith("-")))
        {
            Console.Error.WriteLine("usage: KestrelSample.exe [FILE.pdf [PASSWORD]]");
            return 2;
        }
        try
        {
            using (var library = new Library())
            {
                Console.WriteLine("Library version {0} (engine {1})", Library.VKestrelVersion, Library.QMXVersion);
                if (args.Length == 0) MakeSaveAndReopen();
                else OpenAndCopy(args[0], args.Length > 1 ? args[1] : null);
                library.Terminate();
            }
            Console.WriteLine("Library initialized after terminate: {0}", Library.Initialized);
            return 0;
        }
        catch (FileNotFoundException e)
        {
            Console.Error.WriteLine("sample: {0}", e.Message);
            return 1;
        }
        catch (KestrelLibraryException e)
        {
            // Its message names the error and its number.
            Console.Error.WriteLine("sample: {0}", e.Message);
            return 1;
        }
        catch (Exception e)
        {
            Console.Error.WriteLine("sample: {0}: {1}", e.GetType().Name, e.Message);
            if (Environment.GetEnvironmentVariable("KESTREL_SAMPLE_TRACE") != null) Console.Error.WriteLine(e.StackTrace);
            return 1;
        }
    }

    private static void MakeSaveAndReopen()
    {
        string path = System.IO.Path.Combine(System.IO.Path.GetTempPath(), "kestrel-sample.pdf");
        using (var document = new Document())
        {
            using (var letter = new Rect(0, 0, 612, 792))
            using (var a4 = new Rect(0, 0, 595.28, 841.89))
            using (var card = new Rect(0, 0, 432, 288))
            {
                // Each after the last.
                foreach (Rect box in new[] { letter, a4, card })
                    using (document.CreatePage(-2, box)) { }
            }
            using (Page last = document.GetPage(2))
                last.Rotation = 90;
            document.Title = "Kestrel sample";
            document.Author = "The sample program";
            document.Subject = "Pages and information made through the .NET binding";
            document.Keywords = "sample, Mono, P/Invoke";
            document.Creator = "KestrelSample.exe";
            document.SetInfo("Comment", "Größe, 日本語 and Ελληνικά travel as UTF-16");
            using (Page first = document.GetPage(0))
            {
                DrawFirstPage(document, first);
                AnnotateFirstPage(document, first);
            }
            using (Bookmark root = document.BookmarkRoot)
            using (Page first = document.GetPage(0))
            using (Page second = document.GetPage(1))
            {
                root.CreateNewChild(first, "The first page").Dispose();
                root.CreateNewChild(second, "The second page").Dispose();
            }
            Console.WriteLine("Made a document of {0} pages", document.NumPages);
            document.Save(SaveFlags.Full, path);
            Console.WriteLine("Saved it to {0}", document.FileName);
            document.Close();
        }
        using (var reopened = new Document(path))
        {
            Console.WriteLine("Reopened {0}", reopened.FileName);
            Show(reopened, "Comment");
            ShowPageDictionary(reopened);
            ShowContents(reopened, "kestrel-sample");
            reopened.Close();
        }
        OtherJobs(path);
    }

    // One job of each of the other areas, on a copy of the saved file: a
    // layer, an attachment, a watermark, a PDF/A copy, PostScript printed
    // to a file and the optimizer's smaller copy.
    private static void OtherJobs(string path)
    {
        string folder = System.IO.Path.GetTempPath();
        string jobs = System.IO.Path.Combine(folder, "kestrel-sample-jobs.pdf");
        using (var document = new Document(path))
        {
            using (var notes = new OptionalContentGroup(document, "Notes"))
            using (OptionalContentConfig config = document.DefaultOptionalContentConfig)
            using (var on = new OptionalContentGroupVector { notes })
            {
                config.Name = "Sample view";
                config.OnArray = on;
                Console.WriteLine("Layer \"{0}\" in the configuration \"{1}\"", notes.Name, config.Name);
            }
            string note = System.IO.Path.Combine(folder, "kestrel-sample-note.txt");
            File.WriteAllText(note, "Attached by the sample program.");
            using (var attachment = new FileAttachment(document, note))
                Console.WriteLine("Attached {0} ({1} bytes)", attachment.FileName, attachment.FileSize);
            using (var text = new WatermarkTextParams())
            using (var font = new Font("Helvetica"))
            using (var placement = new WatermarkParams())
            {
                text.Text = "SAMPLE";
                text.Font = font;
                text.FontSize = 48;
                placement.Opacity = 0.3f;
                document.Watermark(text, placement);
                Console.WriteLine("Watermarked every page with \"{0}\"", text.Text);
            }
            document.Save(SaveFlags.Full, jobs);
            Console.WriteLine("Saved the layer, the attachment and the watermark to {0}", jobs);

            string pdfa = System.IO.Path.Combine(folder, "kestrel-sample-pdfa.pdf");
            SaveFlags flags;
            using (var parameters = new PDFAConvertParams())
            using (Document copy = document.CloneAsPDFADocument(PDFAType.PDFA2b, parameters, out flags))
            {
                copy.Save(flags, pdfa);
                copy.Close();
            }
            Console.WriteLine("Converted it to PDF/A-2b: {0}", pdfa);

            string ps = System.IO.Path.Combine(folder, "kestrel-sample.ps");
            using (var print = new PrintUserParams())
            {
                print.StartPage = 0;
                print.EndPage = document.NumPages - 1;  // both counted from 0, the last included
                document.PrintToFile(print, ps);
            }
            Console.WriteLine("Printed its {0} pages to {1}", document.NumPages, ps);

            string optimized = System.IO.Path.Combine(folder, "kestrel-sample-optimized.pdf");
            using (var optimizer = new PDFOptimizer())
                optimizer.Optimize(document, optimized);
            Console.WriteLine("Optimized it: {0} bytes, from {1}", new FileInfo(optimized).Length, new FileInfo(jobs).Length);
            document.Close();
        }
    }

    // Text in a standard font and in a Unicode font, a framed path and an
    // imported PNG image.
    private static void DrawFirstPage(Document document, Page page)
    {
        Content content = page.Content;
        using (var state = new GraphicState())
        using (var textState = new TextState())
        using (var text = new Text())
        {
            using (var black = new Color(0.0))
                state.FillColor = black;
            using (var helvetica = new Font("Helvetica"))
            using (var at = new Matrix(24, 0, 0, 24, 72, 720))
            using (var run = new TextRun("Kestrel sample page", helvetica, state, textState, at))
                text.AddRun(run);
            // Embedded, subset, with ToUnicode, composite: any script the face has.
            using (var unicode = new Font("DejaVuSans", 0x1 | 0x2 | 0x8 | 0x40))
            using (var at = new Matrix(14, 0, 0, 14, 72, 690))
            using (var run = new TextRun("Greek Ελληνικά and Cyrillic Кириллица", unicode, state, textState, at))
                text.AddRun(run);
            content.AddElement(text);
        }
        using (var state = new GraphicState())
        using (var path = new Kestrel.Path(state))
        {
            state.Width = 2;
            using (var blue = new Color(0.1, 0.3, 0.8))
                state.StrokeColor = blue;
            path.GraphicState = state;
            using (var corner = new Point(72, 560))
                path.AddRect(corner, 200, 100);
            path.PaintOp = PaintOps.Stroke;
            content.AddElement(path);
        }
        string png = System.IO.Path.Combine(AppDomain.CurrentDomain.BaseDirectory, "sample.png");
        using (var image = new Image(png, document))
        {
            // An image fills the unit square: its matrix gives it a size.
            using (var place = new Matrix(144, 0, 0, 96, 320, 560))
                image.Matrix = place;
            content.AddElement(image);
        }
        page.UpdateContent();
        content.Dispose();
    }

    // A square, a highlight over the word "sample" and a link to page 2.
    private static void AnnotateFirstPage(Document document, Page page)
    {
        using (var rect = new Rect(60, 540, 290, 680))
        using (var square = new SquareAnnotation(page, rect))
        using (var red = new Color(0.8, 0.1, 0.1))
        {
            square.Color = red;
            square.Width = 1.5;
            square.Contents = "A square around the path";
            using (Form appearance = square.GenerateAppearance())
                square.NormalAppearance = appearance;
        }
        using (var config = new WordFinderConfig())
        using (var finder = new WordFinder(document, 2, config))
        using (WordVector words = finder.GetWordList(0))
        {
            for (int i = 0; i < words.Count; ++i)
            {
                using (Word word = words[i])
                {
                    if (word.Text != "sample") continue;
                    using (QuadVector quads = word.Quads)
                    using (var highlight = new HighlightAnnotation(page, quads))
                    using (var yellow = new Color(1.0, 0.9, 0.2))
                    {
                        highlight.Color = yellow;
                        using (Form appearance = highlight.GenerateAppearance())
                            highlight.NormalAppearance = appearance;
                    }
                    break;
                }
            }
        }
        using (var rect = new Rect(320, 540, 464, 660))
        using (var link = new LinkAnnotation(page, rect))
        using (var fit = new Rect(0, 0, 0, 0))
        using (var destination = new ViewDestination(document, 1, "Fit", fit, 0))
            link.Destination = destination;
    }

    // Page 1's words with their positions, its annotations, the bookmarks,
    // and page 1 drawn into a PNG file.
    private static void ShowContents(Document document, string name)
    {
        using (Page page = document.GetPage(0))
        {
            using (var config = new WordFinderConfig())
            using (var finder = new WordFinder(document, 2, config))
            using (WordVector words = finder.GetWordList(0))
            {
                Console.WriteLine("  Page 1 words: {0}", words.Count);
                int shown = Math.Min(words.Count, WordsShown);
                for (int i = 0; i < shown; ++i)
                {
                    using (Word word = words[i])
                    using (QuadVector quads = word.Quads)
                    using (Quad quad = quads[0])
                    using (Rect box = quad.ToRect())
                        Console.WriteLine("    {0,-16} at ({1:0.#}, {2:0.#}) to ({3:0.#}, {4:0.#})", word.Text, box.Left, box.Bottom, box.Right, box.Top);
                }
                if (words.Count > shown) Console.WriteLine("    ({0} more words)", words.Count - shown);
            }
            Console.WriteLine("  Page 1 annotations: {0}", page.NumAnnotations);
            for (int i = 0; i < page.NumAnnotations; ++i)
            {
                using (Annotation annotation = page.GetAnnotation(i))
                using (Rect rect = annotation.Rect)
                {
                    string where = "";
                    var link = annotation as LinkAnnotation;
                    if (link != null)
                        using (ViewDestination destination = link.Destination)
                            if (destination != null) where = string.Format(", to page {0}", destination.PageNumber + 1);
                    Console.WriteLine("    {0} ({1}) at ({2:0.#}, {3:0.#}) to ({4:0.#}, {5:0.#}){6}", annotation.Subtype,
                                      annotation.GetType().Name, rect.Left, rect.Bottom, rect.Right, rect.Top, where);
                }
            }
        }
        ShowBookmarks(document);
        RenderFirstPage(document, name);
    }

    private static void ShowBookmarks(Document document)
    {
        using (Bookmark root = document.BookmarkRoot)
        {
            Console.WriteLine("  Bookmarks:{0}", root.FirstChild == null ? " (none)" : "");
            Bookmark item = root.FirstChild;
            for (int shown = 0; item != null && shown < PagesShown; ++shown)
            {
                using (ViewDestination destination = item.ViewDestination)
                    Console.WriteLine("    {0}{1}", item.Title,
                                      destination == null ? "" : string.Format(" (page {0})", destination.PageNumber + 1));
                Bookmark next = item.Next;
                item.Dispose();
                item = next;
            }
            if (item != null) item.Dispose();
        }
    }

    private static void RenderFirstPage(Document document, string name)
    {
        string png = System.IO.Path.Combine(System.IO.Path.GetTempPath(), name + "-page1.png");
        using (Page page = document.GetPage(0))
        using (Rect area = page.CropBox ?? page.MediaBox)
        using (var parameters = new PageImageParams())
        {
            parameters.HorizontalResolution = 100;
            parameters.VerticalResolution = 100;
            parameters.PageDrawFlags = 0x1;  // with the annotations
            parameters.Smoothing = 0x7;      // text, line art and images smoothed, as a viewer draws them
            using (Image image = page.GetImage(area, parameters))
            {
                image.Save(png, ImageType.PNG);
                Console.WriteLine("Drew page 1 ({0} x {1} pixels) into {2}", image.Width, image.Height, png);
            }
        }
    }

    private static void OpenAndCopy(string path, string password)
    {
        using (var document = password == null ? new Document(path) : new Document(path, password))
        {
            Console.WriteLine("Opened {0}{1}", document.FileName, password == null ? "" : " with a password");
            Show(document, null);
            if (document.NumPages > 0) ShowContents(document, System.IO.Path.GetFileNameWithoutExtension(path));
            string copy = System.IO.Path.Combine(System.IO.Path.GetTempPath(), System.IO.Path.GetFileNameWithoutExtension(path) + "-copy.pdf");
            // A copy leaves the document of the file it was read from.
            document.Save(SaveFlags.Full | SaveFlags.Copy, copy);
            Console.WriteLine("Saved a copy to {0}", copy);
            document.Close();
        }
    }

    private static void Show(Document document, string extraKey)
    {
        Console.WriteLine("  Pages: {0}", document.NumPages);
        Console.WriteLine("  PDF version: {0} ({1}.{2})", document.VersionString, document.MajorVersion, document.MinorVersion);
        Console.WriteLine("  Information:");
        foreach (string key in InfoKeys) ShowInfo(key, document.GetInfo(key));
        if (extraKey != null) ShowInfo(extraKey, document.GetInfo(extraKey));
        int shown = Math.Min(document.NumPages, PagesShown);
        for (int i = 0; i < shown; ++i)
        {
            using (Page page = document.GetPage(i))
            {
                Console.WriteLine("  Page {0}: rotated {1}", page.PageNumber + 1, page.Rotation);
                ShowBox("MediaBox", page.MediaBox);
                ShowBox("CropBox", page.CropBox);
                ShowBox("BleedBox", page.BleedBox);
                ShowBox("TrimBox", page.TrimBox);
                ShowBox("ArtBox", page.ArtBox);
            }
        }
        if (document.NumPages > shown) Console.WriteLine("  ({0} more pages)", document.NumPages - shown);
    }

    private static void ShowInfo(string key, string value)
    {
        Console.WriteLine("    {0,-9} {1}", key + ":", value.Length == 0 ? "(none)" : value);
    }

    private static void ShowBox(string name, Rect box)
    {
        if (box == null) return;
        using (box) Console.WriteLine("    {0,-9} {1:0.##} x {2:0.##} at ({3:0.##}, {4:0.##})", name + ":", box.Width, box.Height, box.Left, box.Bottom);
    }

    // The raw PDF objects of the first page: its dictionary's keys and types.
    private static void ShowPageDictionary(Document document)
    {
        using (Page page = document.GetPage(0))
        using (PDFDict dict = page.PDFDict)
        using (var keys = dict.Keys)
        {
            Console.Write("  Page 1 dictionary, object {0} {1} R:", dict.ID, dict.Generation);
            foreach (PDFObject key in keys)
            {
                using (key)
                {
                    string name = ((PDFName)key).Value;
                    using (PDFObject value = dict.Get(name))
                        Console.Write(" /{0} ({1})", name, value.GetType().Name);
                }
            }
            Console.WriteLine();
        }
    }
}
