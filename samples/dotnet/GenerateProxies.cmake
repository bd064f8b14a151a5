# Writes the repeated parts of the C# binding from one list (Proxies.list):
# each proxy class's constructors from a native pointer and from a
# constructor's hand-over, its delete_ (which a derived class calls with its
# own pointer) and upcast (derived classes), its factory callback and
# registration, and the vector classes.
#
#   cmake -DLIST=Proxies.list -DOUT=Proxies.g.cs -P GenerateProxies.cmake
file(STRINGS "${LIST}" lines)
set(imports "")
set(classes "")
set(factories "")
set(registrations "")

function(dll_import out entry decl)
  set(${out} "${${out}}        [DllImport(Library, EntryPoint = \"${entry}\")]\n        internal static extern ${decl};\n" PARENT_SCOPE)
endfunction()

foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" words "${line}")
  list(GET words 0 kind)
  list(GET words 1 name)
  list(LENGTH words count)
  if(kind STREQUAL "factory" OR kind STREQUAL "proxy")
    # factory: the class is written by hand; only its callback is made here.
    dll_import(imports "SWIGRegister${name}ObjectFactoryCallback_Kestrel"
               "void SWIGRegister${name}ObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback)")
    string(SUBSTRING "${name}" 0 1 first)
    string(TOLOWER "${first}" first)
    string(SUBSTRING "${name}" 1 -1 rest)
    set(field "${first}${rest}Factory")
    string(APPEND factories "        private static readonly KestrelPINVOKE.ObjectFactoryDelegate ${field} =\n            Handover.Callback(\"${name}\", (p, o) => new ${name}(p, o));\n")
    string(APPEND registrations "            KestrelPINVOKE.SWIGRegister${name}ObjectFactoryCallback_Kestrel(${field});\n")
  endif()
  if(kind STREQUAL "proxy")
    set(base "")
    if(count GREATER 2)
      list(GET words 2 base)
    endif()
    if(base STREQUAL "")
      dll_import(imports "CSharp_delete_${name}" "void delete_${name}(HandleRef self)")
      string(APPEND classes "    /// <summary>The library's ${name}; Dispose frees the native object the proxy owns.</summary>\n"
             "    public partial class ${name} : NativeProxy\n    {\n"
             "        internal ${name}(IntPtr cPtr, bool owned) : base(cPtr, owned) { }\n\n"
             "        internal ${name}(Handover.Handed h) : this(h.CPtr, h.Owned) { }\n\n"
             "        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_${name}(handle); }\n    }\n\n")
    else()
      # The base's exports take the upcast pointer; the class's own take its own.
      dll_import(imports "CSharp_${name}Upcast" "IntPtr ${name}Upcast(IntPtr derived)")
      dll_import(imports "CSharp_delete_${name}" "void delete_${name}(HandleRef self)")
      string(APPEND classes "    /// <summary>The library's ${name}, a kind of ${base}.</summary>\n"
             "    public partial class ${name} : ${base}\n    {\n"
             "        private readonly HandleRef ownCPtr;\n\n"
             "        internal ${name}(IntPtr cPtr, bool owned) : base(KestrelPINVOKE.${name}Upcast(cPtr), owned)\n"
             "        {\n            ownCPtr = new HandleRef(this, cPtr);\n        }\n\n"
             "        internal ${name}(Handover.Handed h) : this(h.CPtr, h.Owned) { }\n\n"
             "        // The pointer the class's own exports take.\n"
             "        internal HandleRef ${name}CPtr { get { ThrowIfDisposed(); return ownCPtr; } }\n\n"
             "        // Freed as its own class, through its own pointer.\n"
             "        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_${name}(ownCPtr); }\n    }\n\n")
    endif()
  elseif(kind STREQUAL "vector")
    # vector Name Element how: how the element crosses (shared: handed over;
    # record: a new native copy returned; value: a number).
    list(GET words 2 element)
    list(GET words 3 how)
    dll_import(imports "CSharp_new_${name}__SWIG_0" "IntPtr new_${name}__SWIG_0()")
    dll_import(imports "CSharp_delete_${name}" "void delete_${name}(HandleRef self)")
    dll_import(imports "CSharp_${name}_size" "uint ${name}_size(HandleRef self)")
    if(how STREQUAL "value")
      dll_import(imports "CSharp_${name}_getitem" "${element} ${name}_getitem(HandleRef self, int index)")
      dll_import(imports "CSharp_${name}_Add" "void ${name}_Add(HandleRef self, ${element} value)")
      set(get "            ${element} result = KestrelPINVOKE.${name}_getitem(CPtr, index);\n            PendingException.ThrowIfPending();\n            return result;\n")
      set(add "KestrelPINVOKE.${name}_Add(CPtr, value)")
    else()
      dll_import(imports "CSharp_${name}_getitem" "IntPtr ${name}_getitem(HandleRef self, int index)")
      dll_import(imports "CSharp_${name}_Add" "void ${name}_Add(HandleRef self, HandleRef value)")
      if(how STREQUAL "shared")
        set(get "            return Handover.Take<${element}>(KestrelPINVOKE.${name}_getitem(CPtr, index));\n")
      else()
        set(get "            IntPtr item = KestrelPINVOKE.${name}_getitem(CPtr, index);\n            PendingException.ThrowIfPending();\n            return item == IntPtr.Zero ? null : new ${element}(item, true);\n")
      endif()
      set(add "KestrelPINVOKE.${name}_Add(CPtr, getCPtr(value))")
    endif()
    string(APPEND classes "    public partial class ${name} : NativeProxy\n    {\n"
           "        internal ${name}(IntPtr cPtr, bool owned) : base(cPtr, owned) { }\n\n"
           "        public ${name}() : this(KestrelPINVOKE.new_${name}__SWIG_0(), true) { PendingException.ThrowIfPending(); }\n\n"
           "        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_${name}(handle); }\n\n"
           "        // A vector a getter returned, owned by its proxy.\n"
           "        internal static ${name} Taken(IntPtr cPtr)\n        {\n"
           "            PendingException.ThrowIfPending();\n            return cPtr == IntPtr.Zero ? null : new ${name}(cPtr, true);\n        }\n\n"
           "        public int Count\n        {\n            get\n            {\n"
           "                uint result = KestrelPINVOKE.${name}_size(CPtr);\n                PendingException.ThrowIfPending();\n                return (int)result;\n            }\n        }\n\n"
           "        // A copy of the element.\n"
           "        public ${element} this[int index]\n        {\n            get\n            {\n${get}            }\n        }\n\n"
           "        public void Add(${element} value)\n        {\n            ${add};\n            PendingException.ThrowIfPending();\n        }\n    }\n\n")
  elseif(NOT kind STREQUAL "factory")
    message(FATAL_ERROR "${LIST}: unknown kind '${kind}' in: ${line}")
  endif()
endforeach()

string(REGEX REPLACE "\n+$" "\n" classes "${classes}")
file(WRITE "${OUT}.tmp"
"// Generated from Proxies.list by GenerateProxies.cmake; edit those, not this.
using System;
using System.Runtime.InteropServices;

namespace Kestrel
{
    internal static partial class KestrelPINVOKE
    {
${imports}    }

${classes}
    internal static partial class Factories
    {
${factories}
        internal static void Register()
        {
${registrations}        }
    }
}
")
# Rewritten only when it changes, so the binding is not rebuilt for nothing.
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
