// A .NET program that uses the library through its P/Invoke binding
// (Kestrel.dll).
//
//   mono KestrelSample.exe                       makes a document of three pages with
//                                                its information, saves it, reopens it
//                                                and prints what it finds
//   mono KestrelSample.exe FILE.pdf [PASSWORD]   prints the file's page count, version,
//                                                information and page boxes, and saves
//                                                a copy of it
//
// Both write into the temporary folder (TMPDIR, else /tmp) and say where.
using System;
using System.IO;
using Kestrel;

internal static class Sample
{
    // The pages printed in full; the rest are counted.
    private const int PagesShown = 10;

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
        catch (KestrelLibraryException e)
        {
            // Its message names the error and its number.
            Console.Error.WriteLine("sample: {0}", e.Message);
            return 1;
        }
        catch (Exception e)
        {
            Console.Error.WriteLine("sample: {0}: {1}", e.GetType().Name, e.Message);
            return 1;
        }
    }

    private static void MakeSaveAndReopen()
    {
        string path = Path.Combine(Path.GetTempPath(), "kestrel-sample.pdf");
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
            reopened.Close();
        }
    }

    private static void OpenAndCopy(string path, string password)
    {
        using (var document = password == null ? new Document(path) : new Document(path, password))
        {
            Console.WriteLine("Opened {0}{1}", document.FileName, password == null ? "" : " with a password");
            Show(document, null);
            string copy = Path.Combine(Path.GetTempPath(), Path.GetFileNameWithoutExtension(path) + "-copy.pdf");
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
