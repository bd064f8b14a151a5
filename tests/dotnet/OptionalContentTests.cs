// End-to-end tests of the optional content area, generated from the export
// declarations: layers in the default configuration and its order,
// membership dictionaries, a context's states, flattening and bad input.
using System;
using System.Linq;
using Kestrel;

public static class OptionalContentTests
{
    [Test]
    public static void LayersAreConfiguredSavedAndFlattened()
    {
        Pdf.WithLibrary(dir =>
        {
            string path = dir.File("layers.pdf");
            using (Document document = Pages.WithText(new[] { "Layered" }))
            {
                using (var notes = new OptionalContentGroup(document, "Notes"))
                using (var draft = new OptionalContentGroup(document, "Draft"))
                using (OptionalContentConfig config = document.DefaultOptionalContentConfig)
                {
                    config.Name = "Default view";
                    using (var on = new OptionalContentGroupVector { notes })
                    using (var off = new OptionalContentGroupVector { draft })
                    {
                        config.OnArray = on;
                        config.OffArray = off;
                    }
                    using (OptionalContentGroupVector on = config.OnArray)
                        Assert.Equal("Notes", string.Join(",", on.Select(g => g.Name)), "the layers on");
                    using (OptionalContentOrderArray order = config.Order)
                    using (var leaf = new OptionalContentOrderLeaf(notes))
                    {
                        int before = order.Length;
                        order.Add(leaf);
                        using (var leaf2 = new OptionalContentOrderLeaf(draft)) order.Add(leaf2);
                        Assert.Equal(before + 2, order.Length, "two more layers in the order");
                        using (OptionalContentOrderNode first = order.Get(0))
                            Assert.True(first is OptionalContentOrderLeaf, "a leaf as its own class: " + first.GetType().Name);
                    }
                    using (var groups = new OptionalContentGroupVector { notes, draft })
                    using (var membership = new OptionalContentMembershipDict(document, groups, 2))
                        Assert.Equal(2, membership.VisibilityPolicy, "any on");

                    using (OptionalContentContext context = document.OptionalContentContext)
                    {
                        Assert.True(context.GetStateOfOCG(notes) && !context.GetStateOfOCG(draft), "the configuration's states");
                        using (OptionalContentContext copy = context.Clone())
                        {
                            copy.SetStateOfOCG(notes, false);
                            Assert.True(!copy.GetStateOfOCG(notes) && context.GetStateOfOCG(notes), "a copy changes alone");
                        }
                    }
                }
                document.Save(SaveFlags.Full, path);
                document.Close();
            }
            using (var reopened = new Document(path))
            using (OptionalContentConfig config = reopened.DefaultOptionalContentConfig)
            using (OptionalContentGroupVector off = config.OffArray)
            {
                Assert.Equal("Default view", config.Name, "the configuration's name");
                Assert.Equal("Draft", off.Single().Name, "the layer off");
                Assert.True(reopened.FlattenOptionalContent(), "flattened");
                reopened.Close();
            }
            Assert.True(Pages.Run("qpdf", "--check " + path).Contains("No syntax or stream encoding errors"), "qpdf --check");
        });
    }

    [Test]
    public static void BadLayerInputGivesTheDocumentedExceptions()
    {
        Pdf.WithLibrary(dir =>
        {
            using (var document = new Document(Pdf.Make(dir, "one.pdf", 612)))
            using (OptionalContentContext context = document.OptionalContentContext)
            {
                Assert.Throws<ArgumentNullException>(() => new OptionalContentGroup(document, null), "a null name");
                Assert.Throws<ArgumentNullException>(() => context.GetStateOfOCG(null), "a null layer");
                using (var order = new OptionalContentOrderArray(document))
                    Assert.Throws<KestrelLibraryException>(() => order.Get(3), "an index past the end");
                var layer = new OptionalContentGroup(document, "Gone");
                layer.Dispose();
                Assert.Throws<ObjectDisposedException>(() => context.SetStateOfOCG(layer, true), "a disposed layer");
                document.Close();
            }
        });
    }
}
