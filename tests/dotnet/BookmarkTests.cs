using System;
using System.Collections.Generic;
using Kestrel;

public static class BookmarkTests
{
    // The tree below an item as "title(count)[children]".
    private static string Describe(Bookmark item)
    {
        string text = item.Title + "(" + item.Count + ")";
        var kids = new List<string>();
        for (Bookmark child = item.FirstChild; child != null;)
        {
            kids.Add(Describe(child));
            Bookmark next = child.Next;
            child.Dispose();
            child = next;
        }
        return kids.Count == 0 ? text : text + "[" + string.Join(" ", kids) + "]";
    }

    [Test]
    public static void AnOutlineIsBuiltEditedAndReadBack()
    {
        Pdf.WithLibrary(dir =>
        {
            string path = Pdf.Make(dir, "outline.pdf", 100);
            string saved = dir.File("saved.pdf");
            using (var document = new Document(path))
            using (Bookmark root = document.BookmarkRoot)
            {
                Assert.Equal("(0)", Describe(root), "an empty root");
                using (Bookmark chapter = root.CreateNewChild("Chapter \u0416"))
                using (Bookmark section = chapter.CreateNewChild("Section"))
                using (Bookmark other = root.CreateNewChild("Other"))
                {
                    chapter.Open = true;
                    Assert.Equal(null, section.FirstChild, "no child");
                    Assert.Throws<KestrelLibraryException>(() => chapter.AddChild(root), "the root added");
                    other.AddChild(section);
                }
                Assert.Equal("(2)[Chapter \u0416(0) Other(-1)[Section(0)]]", Describe(root), "after a move");
                using (Bookmark found = document.FindBookmark("Section"))
                    Assert.Equal("[ Title=Section, Count=0, Indent=2, Open=false ]", found.ToString(), "found");
                Assert.Equal(null, document.FindBookmark("Section", 1), "not at depth 1");
                document.Save(SaveFlags.Full, saved);
                document.Close();
            }
            using (var reopened = new Document(saved))
            using (Bookmark root = reopened.BookmarkRoot)
            {
                Assert.Equal("(2)[Chapter \u0416(0) Other(-1)[Section(0)]]", Describe(root), "read back");
                reopened.Close();
            }
        });
    }
}
