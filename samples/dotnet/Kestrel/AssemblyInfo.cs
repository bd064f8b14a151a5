using System.Reflection;
using System.Runtime.CompilerServices;

[assembly: AssemblyTitle("Kestrel")]
[assembly: AssemblyDescription("P/Invoke binding of libQM150KestrelPINVOKE")]
// The end-to-end tests also call exports directly, with null handles.
[assembly: InternalsVisibleTo("KestrelTests")]
