// End-to-end tests of the words area, generated from the export
// declarations: words as a list with their styles, character quads and
// regions, the finder's options, and bad input.
using System;
using System.Linq;
using Kestrel;

public static class WordTests
{
    [Test]
    public static void WordsComeWithStylesQuadsAndRegions()
    {
        Pdf.WithLibrary(dir =>
        {
            string[] text = { "Quick", "brown", "fox" };
            using (Document document = Pages.WithText(text))
            using (var config = new WordFinderConfig())
            {
                config.NoHyphenDetection = true;
                Assert.True(config.NoHyphenDetection && !config.NoStyleInfo, "flags");
                using (var finder = new WordFinder(document, 2, config))
                using (WordVector words = finder.GetWordList(0))
                {
                    // A list as .NET code expects: LINQ over copies of the words.
                    Assert.Equal(string.Join(" ", text), string.Join(" ", words.Select(w => w.Text)), "the words in order");
                    Assert.True(words.Last().IsLastWordInRegion, "the last word ends its region");
                    using (Word quick = words[0])
                    using (QuadVector chars = quick.CharQuads)
                    using (StyleTransitionVector styles = quick.StyleTransitions)
                    {
                        Assert.Equal(5, chars.Count, "a quad a character");
                        Assert.True(chars[0].ToRect().Left < chars[4].ToRect().Left, "left to right");
                        Assert.Equal(1, styles.Count, "one style");
                        using (StyleTransition first = styles[0])
                        using (Style style = first.Style)
                        {
                            Assert.Equal(0, first.CharIndex, "from the first character");
                            Assert.True(style.FontName.Contains("Helvetica"), "font " + style.FontName);
                            Assert.Equal(20.0, Math.Round(style.FontSize, 3), "size");
                        }
                    }
                }
                document.Close();
            }
        });
    }

    [Test]
    public static void BadWordInputGivesTheDocumentedExceptions()
    {
        Pdf.WithLibrary(dir =>
        {
            using (Document document = Pages.WithText(new[] { "One" }))
            using (var config = new WordFinderConfig())
            using (var finder = new WordFinder(document, 2, config))
            {
                Assert.Throws<KestrelLibraryException>(() => finder.GetWordList(7), "a page past the end");
                Assert.Throws<ArgumentNullException>(() => new WordFinder(null, 2, config), "a null document");
                using (WordVector words = finder.GetWordList(0))
                {
                    Assert.Throws<ArgumentOutOfRangeException>(() => { var w = words[1]; }, "a word past the end");
                    Assert.Throws<ArgumentNullException>(() => words.Add(null), "a null word");
                }
                config.Dispose();
                Assert.Throws<ObjectDisposedException>(() => { var b = config.NoXYSort; }, "a disposed config");
                document.Close();
            }
        });
    }
}
