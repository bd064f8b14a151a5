// End-to-end tests of the managed boundary: a real runtime calls the
// library through the binding, as a .NET program does.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Threading;
using Kestrel;
using Action = System.Action;

internal static class Threads
{
    // Runs the actions on threads of their own, all at once; rethrows the
    // first failure.
    public static void Run(params Action[] actions)
    {
        var failures = new List<Exception>();
        var threads = new List<Thread>();
        foreach (Action action in actions)
        {
            Action a = action;
            threads.Add(new Thread(() =>
            {
                try { a(); }
                catch (Exception e) { lock (failures) failures.Add(e); }
            }));
        }
        foreach (Thread t in threads) t.Start();
        foreach (Thread t in threads) t.Join();
        if (failures.Count != 0) throw failures[0];
    }
}

public static class LibraryTests
{
    [Test]
    public static void CreatedAndTerminatedOnTwoThreads()
    {
        using (var bothStarted = new Barrier(2))
        {
            Action work = () =>
            {
                Assert.True(!Library.Initialized, "no library on a new thread");
                var library = new Library();
                bothStarted.SignalAndWait();
                Assert.True(Library.Initialized, "initialized after new Library");
                using (var document = new Document())
                using (var dict = new PDFDict(document, true))
                {
                    Assert.True(dict.ToString().StartsWith("[ PDFDict: Indirect=true"), "a dictionary: " + dict);
                    document.Close();
                }
                bothStarted.SignalAndWait();
                library.Terminate();
                Assert.True(!Library.Initialized, "terminated");
                library.Dispose();
            };
            Threads.Run(work, work);
        }
        Assert.True(!Library.Initialized, "the main thread never had a library");
    }

    [Test]
    public static void VersionsThroughTheStringCallbackAndBstr()
    {
        // Neither needs a library on the thread.
        Assert.Equal("15.0.4P3d", Library.VKestrelVersion, "narrow string result");
        Assert.Equal("15.7.41", Library.QMXVersion, "BSTR result");
    }

    [Test]
    public static void ExportsOnAThreadWithoutLibraryRaiseTheApplicationException()
    {
        Threads.Run(() =>
        {
            var e = Assert.Throws<ApplicationException>(() => new Document(), "new Document without a library");
            Assert.Equal("The Kestrel Library is not initialized on the current thread.", e.Message, "message");
        });
    }
}

public static class ArgumentTests
{
    private static readonly HandleRef Null = new HandleRef(null, IntPtr.Zero);

    [Test]
    public static void NullObjectsGiveArgumentNullExceptionsWithTheLibrarysMessage()
    {
        Threads.Run(() =>
        {
            using (var library = new Library())
            using (var document = new Document())
            using (var dict = new PDFDict(document, false))
            using (var logParams = new LogParams())
            {
                var disposedDict = new PDFDict(document, false);
                disposedDict.Dispose();
                var disposedDocument = new Document();
                disposedDocument.Dispose();
                var cases = new List<KeyValuePair<string, Action>>
                {
                    Case("Attempt to dereference null CPDFObject const *", () => { KestrelPINVOKE.PDFObject_ToString(Null); PendingException.ThrowIfPending(); }),
                    Case("Attempt to dereference null CLibrary *", () => { KestrelPINVOKE.Library_Terminate(Null); PendingException.ThrowIfPending(); }),
                    Case("CDocument & type is null", () => { new PDFArray((Document)null, false); }),
                    Case("CPDFObject const & type is null", () => { new PDFDict((PDFObject)null, false); }),
                    Case("CPDFObject const & type is null", () => { dict.CompareTo(null); }),
                    Case("Attempt to dereference null CLogParams", () => { library.LogParams = null; }),
                    Case("null string", () => { dict.Get((string)null); }),
                    Case("null string", () => { dict.Put((string)null, dict); }),
                    Case("null string", () => { logParams.LogFileName = null; }),
                };
                foreach (var c in cases)
                {
                    var e = Assert.Throws<ArgumentNullException>(c.Value, c.Key);
                    Assert.Equal(c.Key, e.Message, "message");
                    Assert.Equal(null, e.ParamName, "parameter name of " + c.Key);
                }
                // A disposed proxy is refused before the library is called,
                // as the object it names, and as an argument too.
                var disposed = new List<KeyValuePair<string, Action>>
                {
                    Case("PDFDict", () => { disposedDict.ToString(); }),
                    Case("PDFDict", () => { disposedDict.Get("Type"); }),
                    Case("Document", () => disposedDocument.Close()),
                    Case("PDFDict", () => { dict.Put("Kid", disposedDict); }),
                };
                foreach (var c in disposed)
                    Assert.Equal(c.Key, Assert.Throws<ObjectDisposedException>(c.Value, "disposed " + c.Key).ObjectName, "object name");
                // Each exception was thrown once: nothing is left pending.
                Assert.Equal(0, dict.Keys.Count, "the dictionary is still usable");
                document.Close();
            }
        });
    }

    private static KeyValuePair<string, Action> Case(string message, Action action)
    {
        return new KeyValuePair<string, Action>(message, action);
    }

    [Test]
    public static void HandlesOfAClosedDocumentRaiseAndNeverCrash()
    {
        Threads.Run(() =>
        {
            using (var library = new Library())
            using (var document = new Document())
            using (var dict = new PDFDict(document, true))
            using (var array = new PDFArray(document, false))
            {
                dict.Put("Kids", array);
                document.Close();
                const string gone = "Object is no longer valid (perhaps a parent object was already destroyed)";
                Assert.Equal(gone, Assert.Throws<ApplicationException>(() => dict.ToString(), "dict after close").Message, "dict");
                Assert.Equal(gone, Assert.Throws<ApplicationException>(() => { var n = array.Length; }, "array after close").Message, "array");
                Assert.Equal(gone, Assert.Throws<ApplicationException>(() => dict.Get("Kids"), "Get after close").Message, "Get");
                Assert.Equal(gone, Assert.Throws<ApplicationException>(() => new PDFDict(document, false), "new object in a closed document").Message, "new");
            }
        });
    }

    [Test]
    public static void ObjectsUsedOnAnotherThreadRaise()
    {
        Threads.Run(() =>
        {
            using (var library = new Library())
            using (var document = new Document())
            using (var dict = new PDFDict(document, true))
            {
                Exception seen = null;
                Threads.Run(() =>
                {
                    using (var other = new Library())
                    {
                        try { dict.ToString(); } catch (Exception e) { seen = e; }
                    }
                });
                Assert.True(seen is ApplicationException, "an application exception, got " + seen);
                Assert.Equal("Attempt to operate on an object in a thread other than where it was created", seen.Message, "message");
                Assert.True(dict.ToString().StartsWith("[ PDFDict"), "still usable on its own thread");
                document.Close();
            }
        });
    }

    [Test]
    public static void EngineErrorsRaiseTheLibraryExceptionWithCodeAndTitle()
    {
        Threads.Run(() =>
        {
            using (var library = new Library())
            using (var document = new Document())
            using (var array = new PDFArray(document, false))
            {
                // The library leaves array indexes to the engine, which refuses this one.
                var e = Assert.Throws<KestrelLibraryException>(() => array.Get(3), "an index past the end");
                Assert.Equal("Kestrel Library Error: The index is out of range. Error number: 1073872900", e.Message, "message");
                Assert.Equal(1073872900, e.ErrorCode, "engine error code");
                Assert.Equal("Kestrel Library Error", e.Title, "title");
                Assert.Equal("", e.AdditionalInformation, "additional information");
                Assert.Equal(0, array.Length, "the array is unchanged");
                document.Close();
            }
        });
    }
}

public static class StringTests
{
    [Test]
    public static void BstrArgumentsAndResultsKeepEveryUnit()
    {
        using (var logParams = new LogParams())
        {
            var texts = new[]
            {
                "журнал-日本語-Ελληνικά.log",
                "music \U0001D11E and emoji \U0001F600",   // surrogate pairs
                "a\0b",                                   // an embedded NUL unit
                "",
            };
            foreach (string text in texts)
            {
                logParams.LogFileName = text;
                string back = logParams.LogFileName;
                Assert.Equal(text.Length, back.Length, "length of " + text);
                Assert.Equal(text, back, "file name");
                logParams.LogFormat = text;
                Assert.Equal(text, logParams.LogFormat, "format");
            }
        }
    }

    [Test]
    public static void DictionaryKeysInTheAnsiCodePage()
    {
        Threads.Run(() =>
        {
            using (var library = new Library())
            using (var document = new Document())
            using (var dict = new PDFDict(document, false))
            using (var value = new PDFArray(document, false))
            {
                dict.Put("Größe", value);
                Assert.True(dict.Contains("Größe"), "a key of the ANSI code page");
                Assert.True(!dict.Contains("Grösse"), "a different key");
                using (var back = dict.Get("Größe"))
                    Assert.True(back is PDFArray, "the value, as its exact type");
                document.Close();
            }
        });
    }
}

public static class OwnershipTests
{
    [Test]
    public static void AnOwningProxyFreesItsObjectThroughDelete()
    {
        Threads.Run(() =>
        {
            var library = new Library();
            Assert.True(library.OwnsNativeObject, "a new library is handed over with ownership 1");
            Assert.True(Library.Initialized, "initialized");
            // delete_Library destroys the handle, which terminates it.
            library.Dispose();
            Assert.True(library.IsDisposed, "disposed");
            Assert.True(!Library.Initialized, "the native library is gone");
            library.Dispose();
        });
    }

    [Test]
    public static void ResultsArriveAsTheirExactTypeAndOwned()
    {
        Threads.Run(() =>
        {
            using (var library = new Library())
            using (var document = new Document())
            using (var dict = new PDFDict(document, true))
            using (var kids = new PDFArray(document, false))
            {
                dict.Put("Kids", kids);
                using (PDFObject got = dict.Get("Kids"))
                {
                    Assert.Equal(typeof(PDFArray), got.GetType(), "exact type");
                    Assert.True(got.OwnsNativeObject, "a new handle, owned");
                }
                Assert.Equal(null, dict.Get("Missing"), "a missing key hands over nothing");
                using (var keys = dict.Keys)
                using (PDFObject key = keys[0])
                {
                    Assert.Equal(typeof(PDFName), key.GetType(), "a key is a name");
                    Assert.True(key.OwnsNativeObject, "owned");
                    // Each class prints its own text form.
                    Assert.Equal("[ PDFName: Indirect=false, Value=Kids ]", key.ToString(), "the name's own text");
                }
                using (PDFObject copy = dict.Clone())
                    Assert.Equal(typeof(PDFDict), copy.GetType(), "a clone keeps its type");
                document.Close();
            }
        });
    }

    [Test]
    public static void PartsOfAnObjectAreNotOwned()
    {
        using (var a = new Point(10, 100))
        using (var b = new Point(110, 120))
        using (var c = new Point(0, 20))
        using (var d = new Point(100, 0))
        using (var quad = new Quad(a, b, c, d))
        {
            Point corner = quad.TopLeft;
            Assert.True(!corner.OwnsNativeObject, "a corner is handed over with ownership 0");
            corner.Dispose();
            using (Point again = quad.TopLeft)
                Assert.Equal(10.0, again.H, "disposing the corner's proxy left the quad intact");
            using (Rect r = quad.ToRect())
            {
                Assert.True(r.OwnsNativeObject, "a value result is owned");
                Assert.Equal(120.0, r.Top, "top");
            }
        }
    }

    [Test]
    public static void ForgottenProxiesAreFinalizedSafely()
    {
        Threads.Run(() =>
        {
            using (var library = new Library())
            using (var document = new Document())
            {
                MakeGarbage(document);
                GC.Collect();
                GC.WaitForPendingFinalizers();
                using (var dict = new PDFDict(document, false))
                    Assert.True(dict.ToString().StartsWith("[ PDFDict"), "the library works on");
                document.Close();
            }
        });
    }

    private static void MakeGarbage(Document document)
    {
        for (int i = 0; i < 20; ++i)
        {
            new PDFDict(document, i % 2 == 0);
            new Rect(0, 0, i, i);
        }
    }
}
