// End-to-end tests of documents and pages through the binding: files made,
// saved, secured and reopened by a real runtime, and the library calling
// .NET back while it saves.
using System;
using System.Collections.Generic;
using System.IO;
using Kestrel;
using Action = System.Action;

// A folder of its own under the temporary folder, removed with the object.
internal sealed class TempDir : IDisposable
{
    public readonly string Path;

    public TempDir()
    {
        Path = System.IO.Path.Combine(System.IO.Path.GetTempPath(), "kestrel-dotnet-" + Guid.NewGuid().ToString("N"));
        Directory.CreateDirectory(Path);
    }

    public string File(string name) { return System.IO.Path.Combine(Path, name); }

    public void Dispose()
    {
        try { Directory.Delete(Path, true); } catch (IOException) { }
    }
}

internal static class Pdf
{
    // Runs the body on a thread of its own with a library and a folder.
    public static void WithLibrary(Action<TempDir> body)
    {
        Threads.Run(() =>
        {
            using (var library = new Library())
            using (var dir = new TempDir())
            {
                body(dir);
                library.Terminate();
            }
        });
    }

    // A file of pages of the given widths (all 792 high), saved in full.
    public static string Make(TempDir dir, string name, params double[] widths)
    {
        string path = dir.File(name);
        using (var document = new Document())
        {
            foreach (double width in widths)
                using (var box = new Rect(0, 0, width, 792))
                using (document.CreatePage(-2, box)) { }
            document.Save(SaveFlags.Full, path);
            document.Close();
        }
        return path;
    }

    public static double Width(Document document, int page)
    {
        using (Page p = document.GetPage(page))
        using (Rect box = p.MediaBox)
            return box.Width;
    }
}

public static class PasswordTests
{
    private const int NeedPassword = 0x40040003;

    // Printing allowed, changes not: only the owner changes the document.
    private static string MakeSecured(TempDir dir)
    {
        string path = dir.File("secured.pdf");
        using (var document = new Document())
        {
            using (var box = new Rect(0, 0, 612, 792))
            using (document.CreatePage(-2, box)) { }
            document.Title = "Secret";
            document.Secure(1 << 2, "owner-Größe", "user", EncryptionType.AES256R6);
            document.Save(SaveFlags.Full, path);
            document.Close();
        }
        return path;
    }

    [Test]
    public static void NoOrAWrongPasswordRaisesTheLibrarysErrors()
    {
        Pdf.WithLibrary(dir =>
        {
            string path = MakeSecured(dir);

            var e = Assert.Throws<KestrelPasswordException>(() => new Document(path), "no password");
            Assert.Equal(NeedPassword, e.ErrorCode, "engine error code");
            Assert.Equal(path, e.Title, "the title names the file");
            Assert.True(e.Message.Contains("The document is protected by a password."), "message: " + e.Message);

            // The engine refuses the password during the open: the library's
            // own error, naming the file.
            foreach (string wrong in new[] { "wrong", "", "USER", "owner" })
            {
                var refused = Assert.Throws<KestrelPasswordException>(() => new Document(path, wrong), "password " + wrong);
                Assert.Equal(path + ": Invalid password. Document open request denied!", refused.Message, "message");
                Assert.Equal(NeedPassword, refused.ErrorCode, "engine error code of " + wrong);
                Assert.Equal(path, refused.Title, "the title names the file");
            }
            // The user password opens it, but not for a change the owner withheld.
            Assert.Throws<KestrelPasswordException>(() => new Document(path, "user", PermRequestOperation.Modify), "modify as user");
        });
    }

    [Test]
    public static void EitherPasswordOpensAndTheRightsFollowIt()
    {
        Pdf.WithLibrary(dir =>
        {
            string path = MakeSecured(dir);
            using (var asUser = new Document(path, "user"))
            {
                Assert.Equal("Secret", asUser.Title, "the information is decrypted");
                Assert.True(asUser.PermRequest(PermRequestOperation.Print), "printing is allowed");
                Assert.True(!asUser.PermRequest(PermRequestOperation.Modify), "changing is not");
                // A wrong password is refused, and changes nothing of the
                // rights the document was opened with.
                Assert.True(!asUser.PermRequest("wrong", PermRequestOperation.Modify), "a wrong password grants no change");
                Assert.True(!asUser.PermRequest("wrong", PermRequestOperation.Print), "nor anything else");
                Assert.True(asUser.PermRequest(PermRequestOperation.Print), "nor takes a right away");
                Assert.True(asUser.PermRequest("user", PermRequestOperation.Print), "the user's password grants the user's rights");
                Assert.True(asUser.PermRequest("owner-Größe", PermRequestOperation.Secure), "the owner's password grants all");
                asUser.Close();
            }
            using (var asOwner = new Document(path, "owner-Größe", PermRequestOperation.Secure))
            {
                Assert.Equal(1, asOwner.NumPages, "pages");
                // The owner takes the security off; the copy opens without a password.
                asOwner.Unsecure();
                string plain = dir.File("plain.pdf");
                asOwner.Save(SaveFlags.Full | SaveFlags.Copy, plain);
                asOwner.Close();
                using (var reopened = new Document(plain))
                {
                    Assert.Equal("Secret", reopened.Title, "title");
                    reopened.Close();
                }
            }
        });
    }
}

public static class SaveTests
{
    private sealed class Recorder : ProgressMonitor
    {
        public readonly List<string> Calls = new List<string>();
        public int Duration;

        public override void BeginOperation() { Calls.Add("begin"); }
        public override void EndOperation() { Calls.Add("end"); }
        public override void SetDuration(int duration) { Duration = duration; Calls.Add("duration " + duration); }
        public override void SetCurrentValue(int value) { Calls.Add("value " + value); }
        public override int GetDuration() { return Duration; }
        public override void SetText(string text) { Calls.Add("text " + text); }
    }

    private sealed class Counter : CancelProc
    {
        public int Asked;
        public bool Answer;

        public override bool Call()
        {
            ++Asked;
            return Answer;
        }
    }

    [Test]
    public static void TheMonitorAndTheCancelProcAreCalledDuringASave()
    {
        Pdf.WithLibrary(dir =>
        {
            string path = Pdf.Make(dir, "in.pdf", 100, 200, 300, 400, 500);
            using (var document = new Document(path))
            using (var monitor = new Recorder())
            using (var cancel = new Counter())
            {
                string copy = dir.File("out.pdf");
                document.Save(SaveFlags.Full, copy, monitor, cancel);
                string calls = string.Join(", ", monitor.Calls);
                Assert.Equal(1, monitor.Calls.FindAll(c => c == "begin").Count, "one begin: " + calls);
                Assert.True(monitor.Calls.IndexOf("begin") < monitor.Calls.FindIndex(c => c.StartsWith("value ")), "begun before progress: " + calls);
                Assert.Equal("end", monitor.Calls[monitor.Calls.Count - 1], "the last call: " + calls);
                Assert.True(monitor.Calls.Contains("value " + monitor.Duration), "the value reaches the duration: " + calls);
                Assert.True(monitor.Duration > 0, "a duration was set");
                Assert.True(cancel.Asked > 0, "the cancel procedure was asked");

                // Again to the stored name, which the full save changed.
                Assert.Equal(copy, document.FileName, "the file name after a full save");
                int before = monitor.Calls.Count;
                document.Save(SaveFlags.Full, monitor, cancel);
                Assert.True(monitor.Calls.Count > before, "the monitor hears the save to the stored name");
                document.Close();
                using (var reopened = new Document(copy))
                {
                    Assert.Equal(5, reopened.NumPages, "pages written");
                    reopened.Close();
                }
            }
        });
    }

    [Test]
    public static void AMonitorThatOverridesNothingKeepsTheLibrarysDefaults()
    {
        Pdf.WithLibrary(dir =>
        {
            using (var document = new Document(Pdf.Make(dir, "in.pdf", 100)))
            using (var monitor = new ProgressMonitor())
            {
                document.Save(SaveFlags.Full, dir.File("out.pdf"), monitor, null);
                Assert.True(monitor.GetDuration() > 0, "the default kept the duration");
                Assert.Equal(monitor.GetDuration(), monitor.GetCurrentValue(), "and the last value");
                document.Close();
            }
        });
    }

    [Test]
    public static void ACancelledSaveRaisesAndLeavesTheDocumentOpen()
    {
        Pdf.WithLibrary(dir =>
        {
            using (var document = new Document(Pdf.Make(dir, "in.pdf", 100, 200)))
            using (var cancel = new Counter { Answer = true })
            {
                string target = dir.File("cancelled.pdf");
                var e = Assert.Throws<KestrelLibraryException>(() => document.Save(SaveFlags.Full, target, null, cancel), "cancelled");
                Assert.Equal(target, e.Title, "the title names the target");
                Assert.True(e.ErrorCode != 0, "an engine error code");
                Assert.Equal(2, document.NumPages, "the document is still open");
                document.Close();
            }
        });
    }

    private sealed class Throwing : ProgressMonitor
    {
        public int Values;

        public override void SetCurrentValue(int value)
        {
            ++Values;
            throw new InvalidDataException("the monitor broke at " + value);
        }
    }

    [Test]
    public static void AnExceptionOfAnOverrideReachesTheCallerAfterTheCall()
    {
        Pdf.WithLibrary(dir =>
        {
            using (var document = new Document(Pdf.Make(dir, "in.pdf", 100)))
            using (var monitor = new Throwing())
            {
                string target = dir.File("out.pdf");
                var e = Assert.Throws<InvalidDataException>(() => document.Save(SaveFlags.Full, target, monitor, null), "save");
                Assert.True(e.Message.StartsWith("the monitor broke at "), "the override's own exception: " + e.Message);
                Assert.True(monitor.Values >= 1, "the override ran");
                // Nothing is left over for the next call.
                Assert.Equal(1, document.NumPages, "the document works on");
                document.Close();
            }
        });
    }
}

public static class DocumentRoundTrips
{
    [Test]
    public static void InformationSurvivesASaveInAnyScript()
    {
        Pdf.WithLibrary(dir =>
        {
            string path = dir.File("info.pdf");
            var entries = new Dictionary<string, string>
            {
                { "Title", "Отчёт – 報告 – Αναφορά" },
                { "Author", "Zoë \U0001F600" },
                { "Subject", "" },
                { "Keywords", "a, b; c" },
                { "Kestrel-Custom", "Größe" },
            };
            using (var document = new Document())
            {
                using (var box = new Rect(0, 0, 612, 792))
                using (document.CreatePage(-2, box)) { }
                Assert.Equal("", document.Title, "a new document has no title");
                foreach (var entry in entries) document.SetInfo(entry.Key, entry.Value);
                Assert.Equal(entries["Title"], document.Title, "the property reads the entry");
                document.Author = entries["Author"];
                document.Save(SaveFlags.Full, path);
                document.Close();
            }
            using (var reopened = new Document(path))
            {
                foreach (var entry in entries)
                    Assert.Equal(entry.Value, reopened.GetInfo(entry.Key), entry.Key);
                Assert.Equal("", reopened.GetInfo("Missing"), "an absent entry");
                using (PDFDict info = reopened.InfoDict)
                    Assert.True(info.Contains("Kestrel-Custom"), "the information dictionary holds the entry");
                reopened.Close();
            }
        });
    }

    [Test]
    public static void PagesTheirBoxesAndRotationSurviveASave()
    {
        Pdf.WithLibrary(dir =>
        {
            string path = Pdf.Make(dir, "pages.pdf", 100, 200, 300);
            string edited = dir.File("edited.pdf");
            using (var document = new Document(path))
            {
                Assert.Equal(path, document.FileName, "file name");
                document.MovePage(-1, 2);                 // the third page first: 300 100 200
                document.DeletePages(1, 1);               // 300 200
                using (var box = new Rect(0, 0, 50, 60))
                using (Page created = document.CreatePage(0, box))   // 300 50 200
                    Assert.Equal(1, created.PageNumber, "the new page's number");
                using (Page first = document.GetPage(0))
                using (var crop = new Rect(20, 10, 10, 30))      // corners in any order
                {
                    first.Rotation = 270;
                    first.CropBox = crop;
                }
                document.Save(SaveFlags.Full, edited);
                document.Close();
            }
            using (var reopened = new Document(edited))
            {
                Assert.Equal(3, reopened.NumPages, "pages");
                var widths = new List<double>();
                for (int i = 0; i < reopened.NumPages; ++i) widths.Add(Pdf.Width(reopened, i));
                Assert.Equal("300 50 200", string.Join(" ", widths), "page order");
                using (Page first = reopened.GetPage(0))
                using (Rect crop = first.CropBox)
                {
                    Assert.Equal(270, first.Rotation, "rotation");
                    Assert.Equal("10 10 20 30", string.Join(" ", crop.Left, crop.Bottom, crop.Right, crop.Top), "crop box, ordered");
                }
                using (Page second = reopened.GetPage(1))
                    Assert.Equal(null, second.CropBox, "a page without a crop box");
                reopened.Close();
            }
        });
    }

    [Test]
    public static void VersionAndFileNameFollowTheSaves()
    {
        Pdf.WithLibrary(dir =>
        {
            using (var document = new Document())
            {
                Assert.Equal(null, document.FileName, "a new document has no file name");
                var e = Assert.Throws<ApplicationException>(() => document.Save(SaveFlags.Full), "save to no name");
                Assert.Equal("Document does not have a saved filename", e.Message, "message");
                using (var box = new Rect(0, 0, 612, 792))
                using (document.CreatePage(-2, box)) { }
                string copy = dir.File("copy.pdf");
                document.Save(SaveFlags.Full | SaveFlags.Copy, copy);
                Assert.Equal(null, document.FileName, "a copy leaves the document's name as it was");
                string full = dir.File("full.pdf");
                document.Save(SaveFlags.Full, full);
                Assert.Equal(full, document.FileName, "file name");
                string version = document.VersionString;
                Assert.Equal(string.Format("{0}.{1}", document.MajorVersion, document.MinorVersion), version, "version string");
                document.Close();
                using (var reopened = new Document(full))
                {
                    Assert.Equal(version, reopened.VersionString, "the version read back");
                    reopened.Close();
                }
            }
        });
    }

    [Test]
    public static void BadArgumentsAndClosedDocumentsRaiseAndNeverCrash()
    {
        Pdf.WithLibrary(dir =>
        {
            string path = Pdf.Make(dir, "in.pdf", 100, 200);
            using (var document = new Document(path))
            using (Page page = document.GetPage(1))
            {
                var cases = new List<KeyValuePair<string, Action>>
                {
                    Case("null string", () => new Document((string)null)),
                    Case("null string", () => new Document(path, (string)null)),
                    Case("null string", () => document.Save(SaveFlags.Full, (string)null)),
                    Case("null string", () => document.Title = null),
                    Case("null string", () => document.GetInfo(null)),
                    Case("CRect const & type is null", () => document.CreatePage(-2, null)),
                    Case("CDocument const & type is null", () => document.InsertPages(0, null, 0, 1, 0)),
                };
                foreach (var c in cases)
                    Assert.Equal(c.Key, Assert.Throws<ArgumentNullException>(c.Value, c.Key).Message, "message");

                var range = Assert.Throws<KestrelLibraryException>(() => document.GetPage(2), "a page past the end");
                Assert.True(range.ErrorCode != 0, "engine error code");
                Assert.Throws<KestrelLibraryException>(() => document.DeletePages(1, 5), "pages past the end");
                Assert.Equal(2, document.NumPages, "nothing was deleted");
                Assert.Equal(dir.Path, Assert.Throws<KestrelLibraryException>(() => new Document(dir.Path), "a folder").Title, "title");
                // A missing file is the FileNotFoundException .NET code expects,
                // with the engine's error (code and title) inside.
                string missing = dir.File("missing.pdf");
                var notFound = Assert.Throws<FileNotFoundException>(() => new Document(missing), "a missing file");
                Assert.Equal(missing, notFound.FileName, "file name");
                var inner = (KestrelLibraryException)notFound.InnerException;
                Assert.Equal(KestrelLibraryException.FileNotFoundCode, inner.ErrorCode, "engine code");
                Assert.Equal(missing, inner.Title, "title");
                Assert.Equal("empty file name", Assert.Throws<ApplicationException>(() => new Document(""), "no path").Message, "message");

                document.Close();
                const string gone = "Object is no longer valid (perhaps a parent object was already destroyed)";
                Assert.Equal(gone, Assert.Throws<ApplicationException>(() => { var n = page.Rotation; }, "page after close").Message, "page");
                Assert.Throws<ApplicationException>(() => { var n = document.NumPages; }, "document after close");
                Assert.Throws<ApplicationException>(() => document.Save(SaveFlags.Full, dir.File("out.pdf")), "save after close");
            }
        });
    }

    private static KeyValuePair<string, Action> Case(string message, Action action)
    {
        return new KeyValuePair<string, Action>(message, action);
    }
}
