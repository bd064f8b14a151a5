// Narrow text as the library writes it: the Windows ANSI code page 1252.
// Mono's own marshalling would read it as UTF-8, so the binding decodes it.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Kestrel
{
    internal static class AnsiText
    {
        // 0x80..0x9F; the rest of the code page equals Latin-1. Unassigned
        // bytes decode to U+FFFD.
        private static readonly char[] high =
        {
            '\u20AC', '\uFFFD', '\u201A', '\u0192', '\u201E', '\u2026', '\u2020', '\u2021',
            '\u02C6', '\u2030', '\u0160', '\u2039', '\u0152', '\uFFFD', '\u017D', '\uFFFD',
            '\uFFFD', '\u2018', '\u2019', '\u201C', '\u201D', '\u2022', '\u2013', '\u2014',
            '\u02DC', '\u2122', '\u0161', '\u203A', '\u0153', '\uFFFD', '\u017E', '\u0178',
        };

        internal static string FromNative(IntPtr text)
        {
            if (text == IntPtr.Zero) return null;
            var result = new StringBuilder();
            for (int i = 0; ; ++i)
            {
                byte b = Marshal.ReadByte(text, i);
                if (b == 0) break;
                result.Append(b >= 0x80 && b <= 0x9F ? high[b - 0x80] : (char)b);
            }
            return result.ToString();
        }
    }
}
