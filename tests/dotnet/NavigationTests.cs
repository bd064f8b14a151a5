// End-to-end tests of the navigation area, generated from the export
// declarations: an outline built with destinations, local, remote, web and
// launch actions and file specifications, saved and read back.
using System;
using System.IO;
using Kestrel;
using Action = Kestrel.Action;

public static class NavigationTests
{
    [Test]
    public static void AnOutlineOfEveryKindOfLinkSurvivesASave()
    {
        Pdf.WithLibrary(dir =>
        {
            string path = dir.File("outline.pdf");
            using (var document = new Document(Pdf.Make(dir, "pages.pdf", 612, 612, 612)))
            {
                using (Bookmark root = document.BookmarkRoot)
                using (Bookmark first = root.CreateNewChild("First"))
                using (Bookmark web = first.CreateNewSibling("Web"))
                using (Bookmark remote = web.CreateNewSibling("Remote"))
                using (Bookmark launch = remote.CreateNewSibling("Launch"))
                using (var box = new Rect(0, 0, 612, 792))
                using (var view = new ViewDestination(document, 2, "XYZ", box, 1))
                using (var uri = new URIAction("https://example.org/kestrel", false))
                using (var otherFile = new FileSpecification(document, "other.pdf"))
                using (var there = new RemoteDestination(document, 4, "Fit", box, 0))
                using (var remoteGoTo = new RemoteGoToAction(otherFile, there))
                using (var run = new LaunchAction(otherFile))
                {
                    // The action takes the destination as it is when made.
                    view.Zoom = 2;
                    Assert.Equal("XYZ", view.FitType, "fit");
                    using (var goTo = new GoToAction(view))
                        first.Action = goTo;
                    first.Flags = 2;
                    uri.IsMap = true;
                    web.Action = uri;
                    remoteGoTo.NewWindow = true;
                    remote.Action = remoteGoTo;
                    launch.Action = run;
                    Assert.True(root.HasChildren() && !first.HasChildren(), "children");
                    using (Bookmark last = root.LastChild)
                    using (Bookmark before = last.Previous)
                        Assert.Equal("Remote", before.Title, "the one before the last");
                }
                document.Save(SaveFlags.Full, path);
                document.Close();
            }
            using (var reopened = new Document(path))
            {
                using (Bookmark first = reopened.FindBookmark("First"))
                using (ViewDestination view = first.ViewDestination)
                {
                    Assert.Equal(2, first.Flags, "bold");
                    Assert.Equal(2, view.PageNumber, "the page");
                    Assert.Equal(2.0, view.Zoom, "zoom");
                }
                using (Bookmark web = reopened.FindBookmark("Web"))
                using (var uri = (URIAction)web.Action)
                {
                    Assert.Equal("https://example.org/kestrel", uri.URI, "the address");
                    Assert.True(uri.IsMap, "a map");
                }
                using (Bookmark remote = reopened.FindBookmark("Remote"))
                using (var action = (RemoteGoToAction)remote.Action)
                using (FileSpecification otherFile = action.FileSpecification)
                using (RemoteDestination there = action.RemoteDestination)
                {
                    Assert.Equal("other.pdf", otherFile.Path, "the other file");
                    Assert.Equal(4, there.PageNumber, "a page of the other file");
                    Assert.Equal("Fit", there.FitType, "fit");
                    Assert.True(action.NewWindow, "new window");
                }
                using (Bookmark launch = reopened.FindBookmark("Launch"))
                using (Action action = launch.Action)
                    Assert.Equal("Launch", action.Subtype, "the launch action");
                reopened.Close();
            }
            // The oracle: qpdf finds the file sound.
            Assert.True(Pages.Run("qpdf", "--check " + path).Contains("No syntax or stream encoding errors"), "qpdf --check");
        });
    }

    [Test]
    public static void BadNavigationInputGivesTheDocumentedExceptions()
    {
        Pdf.WithLibrary(dir =>
        {
            using (var document = new Document(Pdf.Make(dir, "one.pdf", 612)))
            using (var box = new Rect(0, 0, 612, 792))
            {
                Assert.Throws<ArgumentNullException>(() => new FileSpecification(document, null), "a null path");
                Assert.Throws<ArgumentNullException>(() => new GoToAction(null), "a null destination");
                Assert.Throws<KestrelLibraryException>(() => new ViewDestination(document, 5, "Fit", box, 0), "a page past the end");
                var view = new ViewDestination(document, 0, "Fit", box, 0);
                view.Dispose();
                Assert.Throws<ObjectDisposedException>(() => { var z = view.Zoom; }, "a disposed destination");
                Assert.Throws<ObjectDisposedException>(() => new GoToAction(view), "a disposed destination as an argument");
                document.Close();
            }
        });
    }
}
