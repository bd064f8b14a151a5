// A .NET program that uses the library through its P/Invoke binding
// (Kestrel.dll): it starts the library, makes a new document, builds PDF
// objects in it and reads them back, and works with geometry values.
//
//   mono KestrelSample.exe
using System;
using Kestrel;

internal static class Sample
{
    private static int Main(string[] args)
    {
        if (args.Length != 0)
        {
            // Opening a file needs the library's document-opening exports,
            // which this build does not have.
            Console.Error.WriteLine("usage: KestrelSample.exe (this build makes a new document; it cannot open files)");
            return 2;
        }
        try
        {
            using (var library = new Library())
            {
                ShowLibrary();
                using (var document = new Document())
                {
                    Console.WriteLine("New empty document");
                    ShowObjects(document);
                    document.Close();
                }
                ShowGeometry();
                library.Terminate();
            }
            Console.WriteLine("Library initialized after terminate: {0}", Library.Initialized);
            return 0;
        }
        catch (Exception e)
        {
            Console.Error.WriteLine("sample: {0}: {1}", e.GetType().Name, e.Message);
            return 1;
        }
    }

    private static void ShowLibrary()
    {
        Console.WriteLine("Library version {0} (engine {1}), initialized on this thread: {2}",
                          Library.VKestrelVersion, Library.QMXVersion, Library.Initialized);
    }

    // A catalogue-like dictionary with an array and a nested dictionary,
    // read back through the exports.
    private static void ShowObjects(Document document)
    {
        using (var catalog = new PDFDict(document, true))
        using (var kids = new PDFArray(document, false))
        using (var resources = new PDFDict(catalog, false))
        using (var font = new PDFDict(catalog, true))
        {
            kids.Add(font);
            kids.Add(resources);
            catalog.Put("Kids", kids);
            catalog.Put("Resources", resources);
            resources.Put("F1", font);

            Console.WriteLine("  Object {0} {1} R: {2}", catalog.ID, catalog.Generation, catalog);
            using (var keys = catalog.Keys)
            {
                Console.Write("  Keys ({0}):", keys.Count);
                foreach (PDFObject key in keys)
                    using (key) Console.Write(" {0} ({1})", key, key.GetType().Name);
                Console.WriteLine();
            }
            Console.WriteLine("  Contains /Kids: {0}, /Type: {1}", catalog.Contains("Kids"), catalog.Contains("Type"));
            using (var entry = catalog.Get("Kids"))
            {
                var array = (PDFArray)entry;
                Console.WriteLine("  /Kids is a {0} of {1} entries: {2}", entry.GetType().Name, array.Length, array);
                for (int i = 0; i < array.Length; ++i)
                    using (var element = array.Get(i))
                        Console.WriteLine("    [{0}] {1}, indirect: {2}", i, element.GetType().Name, element.Indirect);
            }
            using (var copy = resources.Clone())
                Console.WriteLine("  Copy of /Resources: {0} ({1})", copy, copy.GetType().Name);
        }
    }

    private static void ShowGeometry()
    {
        using (var page = new Rect(0, 0, 612, 792))
        using (var rotation = new Matrix())
        using (var rotated = rotation.Rotate(90))
        using (var turned = page.Transform(rotated))
        {
            Console.WriteLine("Page rectangle {0}: {1} x {2}", page, page.Width, page.Height);
            Console.WriteLine("Rotated by {0}: {1}", rotated, turned);
        }
        using (var topLeft = new Point(10, 100))
        using (var topRight = new Point(110, 120))
        using (var bottomLeft = new Point(0, 20))
        using (var bottomRight = new Point(100, 0))
        using (var quad = new Quad(topLeft, topRight, bottomLeft, bottomRight))
        using (var bounds = quad.ToRect())
        using (var corner = quad.TopLeft)
        {
            Console.WriteLine("Quad with top left {0}, as a rectangle: {1}", corner, bounds);
        }
    }
}
