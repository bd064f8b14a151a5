// Fonts, and the words of pages: a word finder lists a page's words with
// their quads, or hands each to a procedure that .NET code overrides.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static partial class KestrelPINVOKE
    {
        [DllImport(Library, EntryPoint = "CSharp_new_Font__SWIG_0")]
        internal static extern int new_Font__SWIG_0([MarshalAs(UnmanagedType.BStr)] string name);
        [DllImport(Library, EntryPoint = "CSharp_new_Font__SWIG_1")]
        internal static extern int new_Font__SWIG_1([MarshalAs(UnmanagedType.BStr)] string name, int flags);
        [DllImport(Library, EntryPoint = "CSharp_Font_Name_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Font_Name_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Font_Type_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Font_Type_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Font_Embedded_get")]
        internal static extern uint Font_Embedded_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Font_IsTextRepresentable")]
        internal static extern uint Font_IsTextRepresentable(HandleRef self, [MarshalAs(UnmanagedType.BStr)] string text);

        [DllImport(Library, EntryPoint = "CSharp_new_WordFinderConfig")]
        internal static extern int new_WordFinderConfig();
        [DllImport(Library, EntryPoint = "CSharp_WordFinderConfig_IgnoreCharGaps_get")]
        internal static extern uint WordFinderConfig_IgnoreCharGaps_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_WordFinderConfig_IgnoreCharGaps_set")]
        internal static extern void WordFinderConfig_IgnoreCharGaps_set(HandleRef self, uint value);
        [DllImport(Library, EntryPoint = "CSharp_WordFinderConfig_NoAnnots_get")]
        internal static extern uint WordFinderConfig_NoAnnots_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_WordFinderConfig_NoAnnots_set")]
        internal static extern void WordFinderConfig_NoAnnots_set(HandleRef self, uint value);
        [DllImport(Library, EntryPoint = "CSharp_WordFinderConfig_PreserveSpaces_get")]
        internal static extern uint WordFinderConfig_PreserveSpaces_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_WordFinderConfig_PreserveSpaces_set")]
        internal static extern void WordFinderConfig_PreserveSpaces_set(HandleRef self, uint value);

        [DllImport(Library, EntryPoint = "CSharp_new_WordFinder")]
        internal static extern int new_WordFinder(HandleRef document, int version, HandleRef config);
        [DllImport(Library, EntryPoint = "CSharp_WordFinder_GetWordList")]
        internal static extern IntPtr WordFinder_GetWordList(HandleRef self, int page);
        [DllImport(Library, EntryPoint = "CSharp_WordFinder_EnumWords")]
        internal static extern ushort WordFinder_EnumWords(HandleRef self, int page, HandleRef proc);

        [DllImport(Library, EntryPoint = "CSharp_Word_Text_get")]
        [return: MarshalAs(UnmanagedType.BStr)]
        internal static extern string Word_Text_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Word_Quads_get")]
        internal static extern IntPtr Word_Quads_get(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_Word_Attributes_get")]
        internal static extern int Word_Attributes_get(HandleRef self);

        internal delegate uint WordProcCallDelegate(IntPtr finder, IntPtr word, int page);
        [DllImport(Library, EntryPoint = "CSharp_new_WordProc")]
        internal static extern int new_WordProc();
        [DllImport(Library, EntryPoint = "CSharp_delete_WordProc")]
        internal static extern void delete_WordProc(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_WordProc_director_connect")]
        internal static extern void WordProc_director_connect(HandleRef self, WordProcCallDelegate call);
        [DllImport(Library, EntryPoint = "CSharp_WordProc_Call")]
        internal static extern ushort WordProc_Call(HandleRef self, HandleRef finder, HandleRef word, int page);
        [DllImport(Library, EntryPoint = "CSharp_WordProc_DisposeChildren")]
        internal static extern void WordProc_DisposeChildren(HandleRef self);
        [DllImport(Library, EntryPoint = "CSharp_WordProc_CallSwigExplicitWordProc")]
        internal static extern ushort WordProc_CallSwigExplicitWordProc(HandleRef self, HandleRef finder, HandleRef word, int page);
    }

    public partial class Font
    {
        /// <summary>A font by name: one of the standard 14, or a system font.</summary>
        public Font(string name) : this(Handover.Construct(KestrelPINVOKE.new_Font__SWIG_0(name), "Font")) { }
        /// <summary>A new Font, owned by its proxy.</summary>
        public Font(string name, int flags) : this(Handover.Construct(KestrelPINVOKE.new_Font__SWIG_1(name, flags), "Font")) { }

        /// <summary>Gets the name.</summary>
        public string Name { get { return Native.Checked(KestrelPINVOKE.Font_Name_get(CPtr)); } }
        /// <summary>Gets the type.</summary>
        public string Type { get { return Native.Checked(KestrelPINVOKE.Font_Type_get(CPtr)); } }
        /// <summary>Gets the embedded.</summary>
        public bool Embedded { get { return Native.Checked(KestrelPINVOKE.Font_Embedded_get(CPtr)) != 0; } }

        /// <summary>Is text representable.</summary>
        public bool IsTextRepresentable(string text) { return Native.Checked(KestrelPINVOKE.Font_IsTextRepresentable(CPtr, text)) != 0; }
    }

    public partial class WordFinderConfig
    {
        /// <summary>A new WordFinderConfig, owned by its proxy.</summary>
        public WordFinderConfig() : this(Handover.Construct(KestrelPINVOKE.new_WordFinderConfig(), "WordFinderConfig")) { }

        /// <summary>Gets or sets the ignore char gaps.</summary>
        public bool IgnoreCharGaps
        {
            get { return Native.Checked(KestrelPINVOKE.WordFinderConfig_IgnoreCharGaps_get(CPtr)) != 0; }
            set { KestrelPINVOKE.WordFinderConfig_IgnoreCharGaps_set(CPtr, value ? 1u : 0u); Native.Check(); }
        }

        /// <summary>Gets or sets the no annots.</summary>
        public bool NoAnnots
        {
            get { return Native.Checked(KestrelPINVOKE.WordFinderConfig_NoAnnots_get(CPtr)) != 0; }
            set { KestrelPINVOKE.WordFinderConfig_NoAnnots_set(CPtr, value ? 1u : 0u); Native.Check(); }
        }

        /// <summary>Gets or sets the preserve spaces.</summary>
        public bool PreserveSpaces
        {
            get { return Native.Checked(KestrelPINVOKE.WordFinderConfig_PreserveSpaces_get(CPtr)) != 0; }
            set { KestrelPINVOKE.WordFinderConfig_PreserveSpaces_set(CPtr, value ? 1u : 0u); Native.Check(); }
        }
    }

    public partial class WordFinder
    {
        /// <summary>Version 2 finds words as the current word finder does.</summary>
        public WordFinder(Document document, int version, WordFinderConfig config)
            : this(Handover.Construct(KestrelPINVOKE.new_WordFinder(getCPtr(document), version, getCPtr(config)), "WordFinder")) { }

        /// <summary>The words of the page (0-based) in reading order.</summary>
        public WordVector GetWordList(int page) { return WordVector.Taken(KestrelPINVOKE.WordFinder_GetWordList(CPtr, page)); }

        /// <summary>Hands each word of the page to the procedure, until it answers false.</summary>
        public bool EnumWords(int page, WordProc proc)
        {
            return Native.Checked(KestrelPINVOKE.WordFinder_EnumWords(CPtr, page, getCPtr(proc))) != 0;
        }
    }

    public partial class Word
    {
        /// <summary>Gets the text.</summary>
        public string Text { get { return Native.Checked(KestrelPINVOKE.Word_Text_get(CPtr)); } }

        /// <summary>One quad per line the word lies on, in page space.</summary>
        public QuadVector Quads { get { return QuadVector.Taken(KestrelPINVOKE.Word_Quads_get(CPtr)); } }

        /// <summary>Gets the attributes.</summary>
        public int Attributes { get { return Native.Checked(KestrelPINVOKE.Word_Attributes_get(CPtr)); } }

        /// <summary>The object as text.</summary>
        public override string ToString() { return Text; }
    }

    /// <summary>Hears the words of a page one by one: override Call.</summary>
    public partial class WordProc : NativeProxy
    {
        private KestrelPINVOKE.WordProcCallDelegate call;

        internal WordProc(IntPtr cPtr, bool owned) : base(cPtr, owned) { }

        private WordProc(Handover.Handed h) : this(h.CPtr, h.Owned) { }

        /// <summary>A new WordProc, owned by its proxy.</summary>
        public WordProc() : this(Handover.Construct(KestrelPINVOKE.new_WordProc(), "WordProc"))
        {
            // The finder and the word come as new objects the call owns; a
            // failed override stops the walk.
            if (Director.Overrides(this, typeof(WordProc), "Call", typeof(WordFinder), typeof(Word), typeof(int)))
                call = (finder, word, page) => Director.Guard(() =>
                {
                    using (var f = new WordFinder(finder, true))
                    using (var w = new Word(word, true))
                        return Call(f, w, page) ? 1u : 0u;
                }, 0u);
            KestrelPINVOKE.WordProc_director_connect(CPtr, call);
            Native.Check();
        }

        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_WordProc(handle); }

        /// <summary>Calls the procedure as the library would: an override runs.</summary>
        public bool Invoke(WordFinder finder, Word word, int page)
        {
            return Native.Checked(KestrelPINVOKE.WordProc_Call(CPtr, getCPtr(finder), getCPtr(word), page)) != 0;
        }

        /// <summary>Disposes the objects the procedure made.</summary>
        public void DisposeChildren()
        {
            KestrelPINVOKE.WordProc_DisposeChildren(CPtr);
            PendingException.ThrowIfPending();
        }

        /// <summary>True goes on to the next word; the default stops at once.</summary>
        public virtual bool Call(WordFinder finder, Word word, int page)
        {
            return Native.Checked(KestrelPINVOKE.WordProc_CallSwigExplicitWordProc(CPtr, getCPtr(finder), getCPtr(word), page)) != 0;
        }
    }
}
