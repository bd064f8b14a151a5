#!/usr/bin/env python3
"""Writes the generated part of the C# binding from the library's own export
declarations.

The description of every class and export is derived, not written: the
compiler's preprocessor expands every model/*/*Exports.h (so the exports that
macros declare are seen as the library builds them), the definitions in the
*Exports.cpp files say which class an export hands over, and a small overlay
(Kestrel/Binding.overlay) says what neither can: the areas a proxy reaches in
full, and the odd flag or class the sources do not show.

  GenerateBinding.py --cxx c++ --source <root> --overlay Binding.overlay
                     --handwritten <dir of .cs> --cs Binding.g.cs
                     --description Description.txt

Description.txt holds one line per export (area, class, base, kind, export,
C# signature): the description the coverage check reads beside the library.
Binding.g.cs holds, for every area the overlay names complete, the P/Invoke
declarations, proxy classes (constructors, Dispose, upcasts, properties for
get/set pairs, methods), factory registrations and vector classes
implementing IList<T>, each member with the XML documentation taken from the
comment above its declaration. An export the hand-written classes already
declare and call is left to them.
"""
import argparse
import collections
import glob
import os
import re
import subprocess
import sys

KEY = 'extern "C" __attribute__((visibility("default")))'
CS_KEYWORDS = {"object", "params", "base", "string", "ref", "out", "in", "event", "lock", "operator",
               "fixed", "checked", "internal", "public", "class", "default", "delegate", "namespace"}


class Export:
    def __init__(self, name, ret, params, header):
        self.name = name
        self.ret = " ".join(ret.split())
        self.params = []  # (c type, name)
        p = " ".join(params.split())
        if p and p != "void":
            for arg in split_args(p):
                m = re.match(r"(.*?)\s*(\w+)$", arg)
                ctype, pname = (m.group(1), m.group(2)) if m and not arg.rstrip().endswith("*") else (arg, "arg")
                self.params.append((" ".join(ctype.replace("*", " * ").split()).replace(" *", "*"), pname))
        self.header = header
        m = re.search(r"(?:^|/)model/(\w+)/", header or "")
        self.area = m.group(1) if m else "interop"
        self.doc = ""
        self.delivers = None   # class an int result hands over
        self.boolean = False   # an unsigned int result that is a flag
        self.callback_string = False  # a void* result the string callback made
        short = name[len("CSharp_"):]
        self.short = short
        self.kind, self.cls, self.member = classify(short, self.params)


def split_args(text):
    depth, cur, out = 0, "", []
    for ch in text:
        if ch in "<(":
            depth += 1
        elif ch in ">)":
            depth -= 1
        if ch == "," and depth == 0:
            out.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        out.append(cur.strip())
    return out


def classify(short, params):
    """kind, class, member from the export's name and whether it takes self."""
    m = re.match(r"new_([A-Za-z0-9]+?)(__SWIG_\d+)?$", short)
    if m:
        return "constructor", m.group(1), None
    m = re.match(r"delete_(\w+)$", short)
    if m:
        return "delete", m.group(1), None
    m = re.match(r"([A-Za-z0-9]+)Upcast$", short)
    if m:
        return "upcast", m.group(1), None
    m = re.match(r"([A-Za-z0-9]+)_director_connect$", short)
    if m:
        return "director", m.group(1), None
    m = re.match(r"([A-Za-z0-9]+)_(\w+?)(__SWIG_\d+)?$", short)
    if not m:
        return "function", None, short
    cls, member = m.group(1), m.group(2)
    instance = bool(params) and params[0][1] == "self"
    if member.endswith("_get"):
        return ("get" if instance else "static get"), cls, member[:-4]
    if member.endswith("_set"):
        return ("set" if instance else "static set"), cls, member[:-4]
    return ("method" if instance else "static"), cls, member


def preprocess(cxx, source):
    headers = sorted(glob.glob(os.path.join(source, "model", "*", "*Exports.h")))
    headers.append(os.path.join(source, "model", "interop", "RegistrationExports.h"))
    tu = "".join('#include "%s"\n' % os.path.relpath(h, source) for h in headers)
    out = subprocess.run([cxx, "-std=c++20", "-E", "-x", "c++", "-I", source,
                          "-I", os.path.join(source, "platform", "windows", "include"), "-"],
                         input=tu, capture_output=True, text=True, cwd=source)
    if out.returncode != 0:
        sys.exit("GenerateBinding.py: the preprocessor failed:\n" + out.stderr)
    return out.stdout


def parse_declarations(text):
    exports, registrations, passes = {}, [], {}
    marker = re.compile(r'# \d+ "([^"]+)"')
    cur, acc, where = None, None, None
    # Declared inside an extern "C" block, without the export attribute.
    for m in re.finditer(r"\bvoid SWIGRegister(\w+)ObjectFactoryCallback_Kestrel\s*\(", text):
        if m.group(1) not in registrations:
            registrations.append(m.group(1))
    # Aliases may span lines.
    for pm in re.finditer(r"\busing (\w+) =\s*([^;{}()]+);", text):
        value = " ".join(pm.group(2).split())
        ALIASES.setdefault(pm.group(1), value)
        if pm.group(1).endswith("VectorPass"):
            passes.setdefault(pm.group(1), value)
    for line in text.split("\n"):
        m = marker.match(line)
        if m:
            cur = m.group(1)
            continue
        for pm in re.finditer(r"using (\w+VectorPass) =\s*([^;]+);", line):
            passes[pm.group(1)] = " ".join(pm.group(2).split())
        for pm in re.finditer(r"^\s*using (\w+) =\s*([^;(]+);", line):
            ALIASES.setdefault(pm.group(1), " ".join(pm.group(2).split()))
        if acc is not None:
            acc += " " + line
        else:
            i = line.find(KEY)
            if i < 0:
                continue
            acc, where = line[i:], cur
        while acc is not None:
            depth, end = 0, None
            for k in range(len(KEY), len(acc)):
                ch = acc[k]
                if ch == "(":
                    depth += 1
                elif ch == ")":
                    depth -= 1
                elif ch in ";{" and depth == 0:
                    end = k
                    break
            if end is None:
                break
            d = acc[len(KEY):end].strip()
            m = re.match(r"(.*?)\b(\w+)\s*\((.*)\)\s*$", d, re.S)
            if m:
                name = m.group(2)
                if name.startswith("CSharp_") and name not in exports:
                    exports[name] = Export(name, m.group(1), m.group(3), where)
                elif name.startswith("SWIGRegister") and name.endswith("ObjectFactoryCallback_Kestrel"):
                    registrations.append(name[len("SWIGRegister"):-len("ObjectFactoryCallback_Kestrel")])
            rest = acc[end + 1:]
            i = rest.find(KEY)
            acc = rest[i:] if i >= 0 else None
            where = cur
    return exports, registrations, passes


def read_sources(cxx, source, exports, registrations, delivers_by_helper):
    """Comments above declarations, and what the definitions hand over."""
    for path in glob.glob(os.path.join(source, "model", "*", "*Exports.h")):
        comment = []
        for line in open(path, encoding="utf-8"):
            s = line.strip()
            if s.startswith("//"):
                comment.append(s[2:].strip())
                continue
            m = re.match(r"KESTREL_EXPORT\s+[^(]*?\b(CSharp_\w+)\s*\(", s)
            if m and m.group(1) in exports and comment:
                exports[m.group(1)].doc = " ".join(comment)
            if not s.startswith("KESTREL_EXPORT") or s.endswith(";"):
                comment = [] if not (s.startswith("KESTREL_EXPORT") and not s.endswith(";")) else comment
            if s.endswith(";") or s == "":
                comment = []
    # The definitions, macros expanded: what each hands over, and its flags.
    delegated = []
    text = preprocess_definitions(cxx, source)
    # Named deliveries (constexpr frame::DeliverNew kNewX{FactoryClass::X};).
    constants_map = {m.group(1): m.group(2) for m in re.finditer(
        r"\b(k\w+)\s*(?:=\s*[\w:]+\s*)?\{\s*FactoryClass::(\w+)\s*\}", text)}
    constants = re.compile(r"\b(%s)\b" % "|".join(map(re.escape, constants_map))) if constants_map else None
    starts = [(m.start(), m.group(1)) for m in re.finditer(re.escape(KEY) + r"\s+[^(;]*?\b(CSharp_\w+)\s*\(", text)]
    for i, (pos, name) in enumerate(starts):
        if name not in exports:
            continue
        body = text[pos:starts[i + 1][0] if i + 1 < len(starts) else len(text)]
        # A declaration ends at its parameter list with ";", a definition
        # goes on with its body.
        open_at = body.index("(", body.index(name))
        depth, k = 0, open_at
        while k < len(body):
            depth += {"(": 1, ")": -1}.get(body[k], 0)
            k += 1
            if depth == 0:
                break
        if not body[k:].lstrip().startswith("{"):
            continue
        # The body alone, to its closing brace.
        b = body.index("{", k)
        depth, j = 0, b
        while j < len(body):
            depth += {"{": 1, "}": -1}.get(body[j], 0)
            j += 1
            if depth == 0:
                break
        body = body[:j]
        m = re.search(r"FactoryClass::(\w+)", body)
        if not m:
            # A helper named for the class it hands over (DeliverPDFObject{}),
            # or one the overlay names.
            for helper in re.findall(r"\b(Deliver\w*)\s*\{", body):
                cls = delivers_by_helper.get(helper) or re.sub(r"^Deliver(New)?", "", helper)
                if cls in registrations:
                    exports[name].delivers = cls
                    break
            if not exports[name].delivers:
                # A family's dispatcher (MakeManagedPattern) names its root.
                mm = re.search(r"\bMakeManaged(\w+)\s*\(", body)
                if mm and mm.group(1) in registrations:
                    exports[name].delivers = mm.group(1)
            if exports[name].delivers:
                continue
            # An overload that calls another export.
            d = re.search(r"return\s+(CSharp_\w+)\s*\(", body)
            if d:
                delegated.append((name, d.group(1)))
                continue
            m = constants.search(body) if constants_map else None
            m = m and (None, constants_map[m.group(1)])
            if m:
                exports[name].delivers = m[1]
        elif exports[name].delivers is None:
            exports[name].delivers = m.group(1)
        if "ToInt32Bool" in body or "ToBool" in body:
            exports[name].boolean = True
    for name, target in delegated:
        if target in exports:
            exports[name].delivers = exports[name].delivers or exports[target].delivers
            exports[name].boolean = exports[name].boolean or exports[target].boolean


def preprocess_definitions(cxx, source):
    files = sorted(glob.glob(os.path.join(source, "model", "*", "*Exports.cpp")))
    tu = "".join('#include "%s"\n' % os.path.relpath(f, source) for f in files)
    out = subprocess.run([cxx, "-std=c++20", "-E", "-P", "-w", "-x", "c++", "-I", source,
                          "-I", os.path.join(source, "platform", "windows", "include"), "-"],
                         input=tu, capture_output=True, text=True, cwd=source)
    if out.returncode != 0:
        sys.exit("GenerateBinding.py: the preprocessor failed on the definitions:\n" + out.stderr)
    return out.stdout


class Overlay:
    def __init__(self, path):
        self.complete, self.delivers, self.boolean, self.bool_params = [], {}, set(), set()
        self.rename, self.doc, self.numbers, self.borrowed = {}, {}, set(), set()
        self.internal, self.enums, self.callback_strings = set(), {}, set()
        self.deliverers, self.flag_names = {}, set()
        for n, line in enumerate(open(path, encoding="utf-8"), 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split(None, 2)
            kind = words[0]
            if kind == "complete":
                self.complete.append(words[1])
            elif kind == "delivers":
                self.delivers[words[1]] = words[2]
            elif kind == "enum":
                param, enum = words[2].split()
                self.enums[(words[1], param)] = enum
            elif kind == "flag-name":
                self.flag_names.update(" ".join(words[1:]).split())
            elif kind == "deliverer":
                self.deliverers[words[1]] = words[2]
            elif kind == "string":
                self.callback_strings.add(words[1])
            elif kind == "internal":
                self.internal.add(words[1])
            elif kind == "borrowed":
                self.borrowed.add(words[1])
            elif kind == "number":
                self.numbers.add(words[1])
            elif kind == "bool":
                if len(words) == 3:
                    self.bool_params.add((words[1], words[2]))
                else:
                    self.boolean.add(words[1])
            elif kind == "rename":
                self.rename[words[1]] = words[2]
            elif kind == "doc":
                self.doc[words[1]] = words[2]
            else:
                sys.exit("%s:%d: unknown kind '%s'" % (path, n, kind))


def net_class(ctype):
    """The .NET class of a pointer to a model class, or None."""
    m = re.match(r"(?:const )?kestrel::C([A-Z]\w*)\s*\*$", ctype)
    if m:
        return m.group(1)
    m = re.match(r"(?:const )?kestrel::([A-Z]\w*)\s*\*$", ctype)
    if m:
        return {"WordFinderConfig": "WordFinderConfig", "BaseInputNozzle": "BaseInputNozzle",
                "BaseOutputNozzle": "BaseOutputNozzle", "PDPageRange": "PageRange",
                "JavaStreamFile": "JavaStreamFile", "OutputNozzle": "OutputNozzle"}.get(m.group(1))
    return None


VALUE_TYPES = {"void": "void", "int": "int", "std::int32_t": "int", "unsigned int": "uint",
               "std::uint32_t": "uint", "short": "short", "std::int16_t": "short",
               "unsigned short": "ushort", "unsigned char": "byte", "double": "double", "float": "float",
               "bool": "byte"}


# Type aliases of the declarations (using X = Y;), and each vector class
# by the C++ type of its elements, so that a vector spelled by its C++ name
# (std::vector<kestrel::CInk>*, or an alias of it) is found.
ALIASES = {}
VECTORS_BY_ELEMENT = {}


def resolve(ctype):
    t = " ".join(ctype.split())
    for _ in range(8):
        if t not in ALIASES:
            break
        t = ALIASES[t]
    return t


def vector_name(ctype):
    t = ctype.strip()
    if not t.endswith("*"):
        return None
    t = " ".join(t[:-1].split())
    for _ in range(8):
        m = re.match(r"(\w+)VectorNative$", t)
        if m:
            return m.group(1) + "Vector"
        if t not in ALIASES:
            break
        t = ALIASES[t]
    m = re.match(r"std::vector<(.*)>$", t)
    if m:
        return VECTORS_BY_ELEMENT.get(" ".join(m.group(1).replace(">>", "> >").split()).replace("> >", ">>"))
    return None


def element_cpp(pass_type):
    """The C++ element type of a vector's pass policy."""
    m = re.match(r"kestrel::interop::PassRecord<(.*)>$", pass_type)
    if m:
        return [m.group(1)]
    m = re.match(r"kestrel::interop::PassShared<([\w:]+),", pass_type)
    if m:
        return ["boost::shared_ptr<%s>" % m.group(1)]
    m = re.match(r"kestrel::interop::PassByValue<(.*)>$", pass_type)
    if m:
        v = m.group(1)
        return [v, "int", "long"] if v == "std::int32_t" else [v]
    return {"kestrel::interop::PassString": ["std::u16string"], "kestrel::interop::PassFlag": ["bool"],
            "kestrel::interop::PassByte": ["unsigned char"]}.get(pass_type, [])


def pinvoke_type(ctype, is_return):
    """The C# type of a P/Invoke parameter or result, with its attribute."""
    ctype = ctype.strip()
    if ctype in VALUE_TYPES:
        return VALUE_TYPES[ctype], ""
    if ctype == "win::BSTR":
        return "string", "[return: MarshalAs(UnmanagedType.BStr)]" if is_return else "[MarshalAs(UnmanagedType.BStr)] "
    if ctype == "const char*":
        return "string", "[MarshalAs(UnmanagedType.LPStr)] "
    m = re.match(r"kestrel::interop::PassByValue<(.*)>::(In|Out)$", ctype)
    if m:
        return pinvoke_type(m.group(1), is_return)
    if ctype.endswith("::In") or ctype.endswith("::Out"):
        if "PassByte::Out" in ctype:
            return "byte", ""
        if "PassFlag" in ctype or "PassByte" in ctype:
            return "uint", ""
        if "PassString" in ctype:
            return pinvoke_type("win::BSTR", is_return)
        return ("IntPtr", "") if is_return else ("HandleRef", "")
    if ctype.endswith("*") or "::" in ctype:
        if "Delegate" in ctype:
            return "IntPtr", ""
        return ("IntPtr", "") if is_return else ("HandleRef", "")
    sys.exit("GenerateBinding.py: no C# type for '%s'" % ctype)


def describe(exports, overlay, classes):
    for e in exports.values():
        if e.name in overlay.delivers:
            e.delivers = overlay.delivers[e.name]
        if e.name in overlay.numbers:
            e.delivers = None
        if e.name in overlay.boolean:
            e.boolean = True
        if e.kind == "constructor" and e.ret == "int":
            e.delivers = e.cls
        if e.name in overlay.doc:
            e.doc = overlay.doc[e.name]
    # A getter's result is what its setter takes: an object of the setter's
    # class, or a narrow string the string callback made a .NET string.
    for e in exports.values():
        if e.kind not in ("get", "static get"):
            continue
        setter = exports.get("CSharp_%s_%s_set" % (e.cls, e.member))
        if not setter or not setter.params:
            continue
        ctype = setter.params[-1][0]
        if e.ret == "int" and not e.delivers and e.name not in overlay.numbers and net_class(ctype):
            e.delivers = net_class(ctype)
        if e.ret == "void*" and ctype == "const char*":
            e.callback_string = True
    for e in exports.values():
        if e.name in overlay.callback_strings:
            e.callback_string = True
    # The library's properties of unsigned int are all flags.
    for e in exports.values():
        if e.kind in ("get", "static get") and e.ret == "unsigned int" and e.name not in overlay.numbers:
            e.boolean = True


def find_classes(exports):
    classes = collections.OrderedDict()
    for e in exports.values():
        if e.cls and e.kind in ("delete", "upcast", "constructor", "director"):
            c = classes.setdefault(e.cls, {"base": None, "area": e.area, "root": False})
            if e.kind == "upcast":
                c["base"] = net_class(e.ret)
                c["area"] = e.area
            if e.kind == "delete":
                c["root"] = True
    return classes


def element_of(vector, exports, passes):
    """(C# element type, how it crosses) of a vector class."""
    e = exports.get("CSharp_%s_getitem" % vector)
    ctype = e.ret
    m = re.match(r"(\w+VectorPass)::Out$", ctype)
    if m:
        ctype = passes.get(m.group(1), ctype) + "::Out"
    m = re.match(r"kestrel::interop::PassRecord<kestrel::C?(\w+)>::Out$", ctype)
    if m:
        return {"PDPageRange": "PageRange"}.get(m.group(1), m.group(1)), "record"
    m = re.match(r"kestrel::interop::PassShared<kestrel::C(\w+),.*::Out$", ctype)
    if m:
        return m.group(1), "shared"
    if "PassString" in ctype:
        return "string", "string"
    if "PassFlag" in ctype:
        return "bool", "flag"
    if "PassByte" in ctype:
        return "byte", "value"
    m = re.match(r"kestrel::interop::PassByValue<(.*)>::Out$", ctype)
    if m:
        return VALUE_TYPES[m.group(1)], "value"
    sys.exit("GenerateBinding.py: no element type for vector %s (%s)" % (vector, ctype))


def xml(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def summary(e, fallback, indent="        "):
    text = e.doc or fallback
    lines = ["%s/// <summary>%s</summary>" % (indent, xml(text))]
    return "\n".join(lines) + "\n"


class Writer:
    def __init__(self, exports, overlay, classes, passes, handwritten, registrations):
        self.exports, self.overlay, self.classes, self.passes = exports, overlay, classes, passes
        self.hand_declared, self.hand_called, self.hand_classes, self.hand_members = handwritten
        self.registrations = registrations
        self.imports, self.bodies = [], collections.OrderedDict()
        self.vectors, self.made_classes, self.factories = [], set(), []
        self.declared = set()
        self.referenced = set()

    def self_ptr(self, cls):
        c = self.classes.get(cls)
        return "%sCPtr" % cls if c and c["base"] else "CPtr"

    def arg_expr(self, ctype, name):
        cls = net_class(ctype)
        if cls:
            c = self.classes.get(cls)
            if c and c["base"]:
                return "(%s == null ? new HandleRef(null, IntPtr.Zero) : %s.%sCPtr)" % (name, name, cls)
            return "getCPtr(%s)" % name
        if vector_name(ctype):
            return "getCPtr(%s)" % name
        return name

    def net_param(self, e, ctype, name):
        if (e.name, name) in self.overlay.enums:
            return self.overlay.enums[(e.name, name)]
        cls = net_class(ctype)
        if cls:
            self.referenced.add(cls)
            return cls
        vec = vector_name(ctype)
        if vec:
            self.need_vector(vec)
            return vec
        t, _ = pinvoke_type(ctype, False)
        if t == "uint" and ((e.name, name) in self.overlay.bool_params or self.bool_setter(e) or
                            self.names_bool_property(e.cls, name)):
            return "bool"
        if t in ("int", "uint") and ((e.name, name) in self.overlay.bool_params or name in self.overlay.flag_names):
            return "bool"
        if "Delegate" in ctype:
            sys.exit("GenerateBinding.py: %s takes a delegate; only directors do" % e.name)
        return t

    def names_bool_property(self, cls, name):
        """A flag parameter named as a flag property of the class (isMap, IsMap)."""
        g = self.exports.get("CSharp_%s_%s_get" % (cls, name[:1].upper() + name[1:]))
        return g is not None and g.boolean

    def bool_setter(self, e):
        if e.kind not in ("set", "static set"):
            return False
        g = self.exports.get("CSharp_%s_%s_get" % (e.cls, e.member))
        return g is not None and g.boolean

    def declare(self, e):
        if e.name in self.hand_declared or e.name in self.declared:
            return
        self.declared.add(e.name)
        rt, rattr = pinvoke_type(e.ret, True)
        ps = []
        for ctype, pname in e.params:
            t, attr = pinvoke_type(ctype, False)
            if e.kind == "upcast":
                t = "IntPtr"  # called with the derived pointer before any proxy exists
            ps.append("%s%s %s" % (attr, t, ident(pname)))
        line = '        [DllImport(Library, EntryPoint = "%s")]\n' % e.name
        if rattr:
            line += "        %s\n" % rattr
        line += "        internal static extern %s %s(%s);\n" % (rt, e.short, ", ".join(ps))
        self.imports.append(line)

    def call(self, e, self_expr, args):
        return "KestrelPINVOKE.%s(%s)" % (e.short, ", ".join(([self_expr] if self_expr else []) + args))

    def result(self, e, call):
        """Statements returning the export's result as its .NET type; the type."""
        vec = vector_name(e.ret)
        if vec:
            self.need_vector(vec)
            if e.name in self.overlay.borrowed:
                # Part of the object: its proxy keeps this one's alive.
                return "return Native.PartOf(%s.Borrowed(%s), this);" % (vec, call), vec
            return "return %s.Taken(%s);" % (vec, call), vec
        if e.ret == "int" and e.delivers:
            self.referenced.add(e.delivers)
            return "return Handover.Take<%s>(%s);" % (e.delivers, call), e.delivers
        rt, _ = pinvoke_type(e.ret, True)
        if (e.name, "return") in self.overlay.enums:
            t = self.overlay.enums[(e.name, "return")]
            return "return (%s)Native.Checked(%s);" % (t, call), t
        if rt == "void":
            return "%s;\n            PendingException.ThrowIfPending();" % call, "void"
        if rt == "uint" and e.boolean:
            return "return Native.Checked(%s) != 0;" % call, "bool"
        if rt == "IntPtr" and e.callback_string:
            return "IntPtr handle = %s; PendingException.ThrowIfPending(); return StringHelper.Take(handle);" % call, "string"
        if rt == "IntPtr":
            return "return Native.Checked(%s);" % call, "IntPtr"
        return "return Native.Checked(%s);" % call, rt

    def add(self, cls, text):
        self.bodies.setdefault(cls, []).append(text)

    def need_vector(self, vec):
        if vec not in self.vectors:
            self.vectors.append(vec)

    def member_name(self, e):
        return self.overlay.rename.get(e.name, e.member)

    def args(self, e):
        params = e.params[1:] if e.params and e.params[0][1] == "self" else e.params
        decl = ["%s %s" % (self.net_param(e, t, n), ident(n)) for t, n in params]
        pass_ = []
        for t, n in params:
            nt = self.net_param(e, t, n)
            if (e.name, n) in self.overlay.enums:
                pass_.append("(%s)%s" % (pinvoke_type(t, False)[0], ident(n)))
            elif nt == "bool" and pinvoke_type(t, False)[0] == "int":
                pass_.append("(%s ? 1 : 0)" % ident(n))
            else:
                pass_.append("(%s ? 1u : 0u)" % ident(n) if nt == "bool" else self.arg_expr(t, ident(n)))
        return decl, pass_

    def write_area(self, area):
        mine = [e for e in self.exports.values() if e.area == area]
        for e in mine:
            self.declare(e)
        # Classes first made here: their basics and factory.
        for cls, c in self.classes.items():
            if c["area"] == area:
                self.class_basics(cls, c)
        done = set()
        for e in mine:
            if e.name in self.hand_called or e.name in done or e.kind in ("delete", "upcast"):
                continue
            if e.cls in self.vector_classes():
                self.need_vector(e.cls)
                continue
            if e.cls in self.director_classes():
                continue  # written by hand: its delegates need the class's own code
            if e.kind in ("get", "set", "static get", "static set"):
                self.property(e, done)
            elif e.kind == "constructor":
                self.constructor(e)
            elif e.kind in ("method", "static"):
                self.method(e)
            elif e.kind == "director":
                sys.exit("GenerateBinding.py: director %s of a complete area needs its hand-written class" % e.cls)
            done.add(e.name)

    def director_classes(self):
        return {e.cls for e in self.exports.values() if e.kind == "director"}

    def write_referenced(self):
        """The basics of classes a member names whose own area is still to do."""
        pending = sorted(self.referenced)
        while pending:
            cls = pending.pop()
            c = self.classes.get(cls)
            if c is None or cls in self.hand_classes or cls in self.made_classes or c["area"] in self.overlay.complete:
                continue
            for e in self.exports.values():
                if e.cls == cls and e.kind in ("delete", "upcast"):
                    self.declare(e)
            self.class_basics(cls, c)
            if c["base"]:
                pending.append(c["base"])

    def vector_classes(self):
        return {e.cls for e in self.exports.values() if e.name == "CSharp_%s_getitem" % e.cls}

    def class_basics(self, cls, c):
        if cls in self.hand_classes or cls in self.vector_classes():
            return
        self.made_classes.add(cls)
        if cls in self.registrations:
            self.factories.append(cls)
        doc = "    /// <summary>The library's %s; Dispose frees the native object the proxy owns.</summary>\n" % cls
        if c["base"]:
            text = (doc + "    public partial class %s : %s\n    {\n" % (cls, c["base"]) +
                    "        private readonly HandleRef ownCPtr;\n\n"
                    "        internal %s(IntPtr cPtr, bool owned) : base(KestrelPINVOKE.%sUpcast(cPtr), owned)\n"
                    "        {\n            ownCPtr = new HandleRef(this, cPtr);\n        }\n\n"
                    "        internal %s(Handover.Handed h) : this(h.CPtr, h.Owned) { }\n\n"
                    "        // The pointer the class's own exports take.\n"
                    "        internal HandleRef %sCPtr { get { ThrowIfDisposed(); return ownCPtr; } }\n\n"
                    "        // Freed as its own class, through its own pointer.\n"
                    "        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_%s(ownCPtr); }\n"
                    % (cls, cls, cls, cls, cls))
        else:
            text = (doc + "    public partial class %s : NativeProxy\n    {\n" % cls +
                    "        internal %s(IntPtr cPtr, bool owned) : base(cPtr, owned) { }\n\n"
                    "        internal %s(Handover.Handed h) : this(h.CPtr, h.Owned) { }\n\n"
                    "        internal override void Delete(HandleRef handle) { KestrelPINVOKE.delete_%s(handle); }\n"
                    % (cls, cls, cls))
        self.bodies.setdefault(cls, []).insert(0, ("header", text))

    def property(self, e, done):
        name = self.member_name(e)
        getter = self.exports.get("CSharp_%s_%s_get" % (e.cls, e.member))
        setter = self.exports.get("CSharp_%s_%s_set" % (e.cls, e.member))
        static = e.kind.startswith("static")
        selfp = None if static else self.self_ptr(e.cls)
        parts, ptype, doc = [], None, None
        if getter and getter.name not in self.hand_called:
            stmt, ptype = self.result(getter, self.call(getter, selfp, []))
            parts.append("            get { %s }\n" % stmt.replace("\n            ", " "))
            done.add(getter.name)
            doc = getter.doc
        if setter and getter and (setter.name in self.hand_called) != (getter.name in self.hand_called):
            sys.exit("GenerateBinding.py: %s.%s is half written by hand; move the hand-written half onto the generator"
                     % (e.cls, name))
        if setter and setter.name not in self.hand_called:
            t, n = setter.params[-1]
            st = self.net_param(setter, t, n)
            if getter and getter.boolean and st in ("uint", "int"):
                st = "bool"
            if ptype is None:
                ptype = st
            if (setter.name, n) in self.overlay.enums:
                val = "(%s)value" % pinvoke_type(t, False)[0]
            else:
                val = "(value ? 1u : 0u)" if st == "bool" else self.arg_expr(t, "value")
            parts.append("            set { %s; PendingException.ThrowIfPending(); }\n"
                         % self.call(setter, selfp, [val]))
            done.add(setter.name)
            doc = doc or setter.doc
        if not parts:
            return
        verb = "Gets or sets" if len(parts) == 2 else ("Gets" if getter and getter.name in done else "Sets")
        text = summary(e if not doc else Doc(doc), "%s the %s." % (verb, split_words(name)))
        access = "internal" if e.name in self.overlay.internal else "public"
        if self.hides(e, [], True):
            access = "new " + access
        text += "        %s %s%s %s\n        {\n%s        }\n" % (access, "static " if static else "", ptype, name, "".join(parts))
        self.add(e.cls, text)

    def constructor(self, e):
        decl, pass_ = self.args(e)
        if e.ret != "int":
            return
        text = summary(e, "A new %s, owned by its proxy." % e.cls)
        text += ("        public %s(%s) : this(Handover.Construct(%s, \"%s\")) { }\n"
                 % (e.cls, ", ".join(decl), self.call(e, None, pass_), e.cls))
        self.add(e.cls, text)

    def ancestors(self, cls):
        out, c = [], self.classes.get(cls, {}).get("base")
        while c:
            out.append(c)
            c = self.classes.get(c, {}).get("base")
        return out

    def hides(self, e, decl, is_property):
        """Whether an ancestor has the member (a property by name, a method by signature)."""
        mine = [d.split(" ")[0] for d in decl]
        for base in self.ancestors(e.cls):
            for other in self.exports.values():
                if other.cls != base or self.member_name(other) != self.member_name(e):
                    continue
                # Only a member the ancestor's proxy has is hidden.
                if other.name not in self.hand_called and other.area not in self.overlay.complete:
                    continue
                if is_property and other.kind in ("get", "set"):
                    return True
                if not is_property and other.kind == "method":
                    theirs = [d.split(" ")[0] for d in self.args(other)[0]]
                    if theirs == mine:
                        return True
        return False

    def method(self, e):
        decl, pass_ = self.args(e)
        static = e.kind == "static"
        stmt, rtype = self.result(e, self.call(e, None if static else self.self_ptr(e.cls), pass_))
        name = self.member_name(e)
        if name == "ToString" and not decl:
            text = "        /// <summary>The object as text.</summary>\n        public override string ToString() { %s }\n" % stmt
        else:
            text = summary(e, "%s." % split_words(name).capitalize())
            access = "internal" if e.name in self.overlay.internal else "public"
            if self.hides(e, decl, False):
                access = "new " + access
            text += ("        %s %s%s %s(%s)\n        {\n            %s\n        }\n"
                     % (access, "static " if static else "", rtype, name, ", ".join(decl), stmt))
        self.add(e.cls, text)

    def write_vector(self, vec):
        elem, how = element_of(vec, self.exports, self.passes)
        if how in ("record", "shared"):
            self.referenced.add(elem)
        for e in self.exports.values():
            if e.cls == vec:
                self.declare(e)
        if vec in self.hand_classes:
            return
        self.made_classes.add(vec)
        if how == "shared":
            get = "return Handover.Take<%s>(KestrelPINVOKE.%s_getitem(CPtr, index));" % (elem, vec)
            copy = "return Handover.Take<%s>(KestrelPINVOKE.%s_getitemcopy(CPtr, index));" % (elem, vec)
            into = "getCPtr(value)"
        elif how == "record":
            get = ("IntPtr item = KestrelPINVOKE.%s_getitem(CPtr, index);\n                PendingException.ThrowIfPending();\n"
                   "                return item == IntPtr.Zero ? null : new %s(item, true);" % (vec, elem))
            copy = get.replace("_getitem(", "_getitemcopy(")
            into = "getCPtr(value)"
        elif how == "flag":
            get = "return Native.Checked(KestrelPINVOKE.%s_getitem(CPtr, index)) != 0;" % vec
            copy = get.replace("_getitem(", "_getitemcopy(")
            into = "(value ? 1u : 0u)"
        else:
            get = "return Native.Checked(KestrelPINVOKE.%s_getitem(CPtr, index));" % vec
            copy = get.replace("_getitem(", "_getitemcopy(")
            into = "value"
        nullable = how in ("shared", "record", "string")
        check = ("            if (value == null) throw new ArgumentNullException(\"value\");\n" if nullable else "")
        self.bodies.setdefault(vec, []).insert(0, ("header", VECTOR.format(V=vec, E=elem, GET=get, COPY=copy,
                                                                             INTO=into, CHECK=check)))


class Doc:
    def __init__(self, doc):
        self.doc = doc


def split_words(name):
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])", " ", name).lower()


def ident(name):
    # Parameters are camel case, whatever the field a macro named them after.
    if name[:1].isupper() and name[1:2].islower():
        name = name[0].lower() + name[1:]
    return "@" + name if name in CS_KEYWORDS else name


VECTOR = """    /// <summary>A list of {E} held by the library: elements go in and come out as copies.
    /// Indexes out of range raise ArgumentOutOfRangeException; null elements ArgumentNullException.</summary>
    public partial class {V} : NativeProxy, IList<{E}>
    {{
        internal {V}(IntPtr cPtr, bool owned) : base(cPtr, owned) {{ }}

        /// <summary>An empty list.</summary>
        public {V}() : this(KestrelPINVOKE.new_{V}__SWIG_0(), true) {{ PendingException.ThrowIfPending(); }}

        /// <summary>An empty list with room for capacity elements.</summary>
        public {V}(int capacity) : this(KestrelPINVOKE.new_{V}__SWIG_1(capacity), true) {{ PendingException.ThrowIfPending(); }}

        /// <summary>A list of the elements, in their order.</summary>
        public {V}(IEnumerable<{E}> elements) : this()
        {{
            if (elements == null) throw new ArgumentNullException("elements");
            foreach ({E} e in elements) Add(e);
        }}

        internal override void Delete(HandleRef handle) {{ KestrelPINVOKE.delete_{V}(handle); }}

        // A vector an export returned, owned by its proxy.
        internal static {V} Taken(IntPtr cPtr)
        {{
            PendingException.ThrowIfPending();
            return cPtr == IntPtr.Zero ? null : new {V}(cPtr, true);
        }}

        // A vector that is part of another object, not freed by its proxy.
        internal static {V} Borrowed(IntPtr cPtr)
        {{
            PendingException.ThrowIfPending();
            return cPtr == IntPtr.Zero ? null : new {V}(cPtr, false);
        }}

        /// <summary>The number of elements.</summary>
        public int Count {{ get {{ return (int)Native.Checked(KestrelPINVOKE.{V}_size(CPtr)); }} }}

        /// <summary>How many elements fit before the storage grows.</summary>
        public int Capacity {{ get {{ return (int)Native.Checked(KestrelPINVOKE.{V}_capacity(CPtr)); }} }}

        /// <summary>False: the list can change.</summary>
        public bool IsReadOnly {{ get {{ return false; }} }}

        /// <summary>A copy of the element at index.</summary>
        public {E} this[int index]
        {{
            get
            {{
                {GET}
            }}
            set
            {{
{CHECK}                KestrelPINVOKE.{V}_setitem(CPtr, index, {INTO});
                PendingException.ThrowIfPending();
            }}
        }}

        /// <summary>A copy of the element at index, as the indexer gives it.</summary>
        public {E} GetCopy(int index)
        {{
            {COPY}
        }}

        /// <summary>Adds a copy of the element at the end.</summary>
        public void Add({E} value)
        {{
{CHECK}            KestrelPINVOKE.{V}_Add(CPtr, {INTO});
            PendingException.ThrowIfPending();
        }}

        /// <summary>Adds copies of the elements of the other list at the end.</summary>
        public void AddRange({V} values)
        {{
            KestrelPINVOKE.{V}_AddRange(CPtr, getCPtr(values));
            PendingException.ThrowIfPending();
        }}

        /// <summary>Removes every element.</summary>
        public void Clear()
        {{
            KestrelPINVOKE.{V}_Clear(CPtr);
            PendingException.ThrowIfPending();
        }}

        /// <summary>A new list of count elements from index.</summary>
        public {V} GetRange(int index, int count) {{ return Taken(KestrelPINVOKE.{V}_GetRange(CPtr, index, count)); }}

        /// <summary>Inserts a copy of the element before index (Count: at the end).</summary>
        public void Insert(int index, {E} value)
        {{
{CHECK}            KestrelPINVOKE.{V}_Insert(CPtr, index, {INTO});
            PendingException.ThrowIfPending();
        }}

        /// <summary>Inserts copies of the other list's elements before index.</summary>
        public void InsertRange(int index, {V} values)
        {{
            KestrelPINVOKE.{V}_InsertRange(CPtr, index, getCPtr(values));
            PendingException.ThrowIfPending();
        }}

        /// <summary>Removes the element at index.</summary>
        public void RemoveAt(int index)
        {{
            KestrelPINVOKE.{V}_RemoveAt(CPtr, index);
            PendingException.ThrowIfPending();
        }}

        /// <summary>Removes count elements from index.</summary>
        public void RemoveRange(int index, int count)
        {{
            KestrelPINVOKE.{V}_RemoveRange(CPtr, index, count);
            PendingException.ThrowIfPending();
        }}

        /// <summary>A new list of count copies of the element.</summary>
        public static {V} Repeat({E} value, int count)
        {{
{CHECK}            return Taken(KestrelPINVOKE.{V}_Repeat({INTO}, count));
        }}

        /// <summary>Reverses the order of the elements.</summary>
        public void Reverse()
        {{
            KestrelPINVOKE.{V}_Reverse__SWIG_0(CPtr);
            PendingException.ThrowIfPending();
        }}

        /// <summary>Reverses the order of count elements from index.</summary>
        public void Reverse(int index, int count)
        {{
            KestrelPINVOKE.{V}_Reverse__SWIG_1(CPtr, index, count);
            PendingException.ThrowIfPending();
        }}

        /// <summary>Overwrites elements from index with copies of the other list's.</summary>
        public void SetRange(int index, {V} values)
        {{
            KestrelPINVOKE.{V}_SetRange(CPtr, index, getCPtr(values));
            PendingException.ThrowIfPending();
        }}

        /// <summary>Makes room for n elements.</summary>
        public void Reserve(int n)
        {{
            if (n < 0) throw new ArgumentOutOfRangeException("n");
            KestrelPINVOKE.{V}_reserve(CPtr, (uint)n);
            PendingException.ThrowIfPending();
        }}

        /// <summary>Makes the list n elements long.</summary>
        public void Resize(int n)
        {{
            if (n < 0) throw new ArgumentOutOfRangeException("n");
            KestrelPINVOKE.{V}_resize(CPtr, (uint)n);
            PendingException.ThrowIfPending();
        }}

        // The elements' storage, valid until the list next changes; a list
        // of flags has none.
        internal IntPtr Storage {{ get {{ return Native.Checked(KestrelPINVOKE.{V}_getBase(CPtr)); }} }}

        /// <summary>The elements as a new array.</summary>
        public {E}[] ToArray()
        {{
            var array = new {E}[Count];
            CopyTo(array, 0);
            return array;
        }}

        /// <summary>The index of the first element equal to the value, or -1.</summary>
        public int IndexOf({E} value)
        {{
            int count = Count;
            for (int i = 0; i < count; ++i)
                if (EqualityComparer<{E}>.Default.Equals(this[i], value)) return i;
            return -1;
        }}

        /// <summary>Whether an element equals the value.</summary>
        public bool Contains({E} value) {{ return IndexOf(value) >= 0; }}

        /// <summary>Removes the first element equal to the value.</summary>
        public bool Remove({E} value)
        {{
            int i = IndexOf(value);
            if (i < 0) return false;
            RemoveAt(i);
            return true;
        }}

        /// <summary>Copies the elements into the array from arrayIndex.</summary>
        public void CopyTo({E}[] array, int arrayIndex)
        {{
            if (array == null) throw new ArgumentNullException("array");
            if (arrayIndex < 0 || arrayIndex + Count > array.Length) throw new ArgumentOutOfRangeException("arrayIndex");
            for (int i = 0; i < Count; ++i) array[arrayIndex + i] = this[i];
        }}

        /// <summary>The elements in order, each a copy.</summary>
        public IEnumerator<{E}> GetEnumerator()
        {{
            int count = Count;
            for (int i = 0; i < count; ++i) yield return this[i];
        }}

        System.Collections.IEnumerator System.Collections.IEnumerable.GetEnumerator() {{ return GetEnumerator(); }}
"""


def scan_handwritten(folder):
    declared, called, classes, members = set(), set(), set(), set()
    text = ""
    for path in sorted(glob.glob(os.path.join(folder, "*.cs"))):
        text += open(path, encoding="utf-8").read() + "\n"
    lst = os.path.join(folder, "Proxies.list")
    if os.path.exists(lst):
        for line in open(lst, encoding="utf-8"):
            w = line.split()
            if len(w) == 2 and w[0] == "proxy":
                text += " KestrelPINVOKE.delete_%s(" % w[1]
            elif len(w) == 3 and w[0] == "proxy":
                text += " KestrelPINVOKE.%sUpcast( KestrelPINVOKE.delete_%s(" % (w[1], w[1])
    for m in re.finditer(r'EntryPoint\s*=\s*"(CSharp_\w+)"', text):
        declared.add(m.group(1))
    for m in re.finditer(r"KestrelPINVOKE\.(\w+)\s*\(", text):
        called.add("CSharp_" + m.group(1))
    # A class is made by hand where it is declared with its base; a partial
    # part that only adds members leaves its basics to the generator.
    for m in re.finditer(r"\bclass\s+(\w+)\s*:", text):
        classes.add(m.group(1))
    # Classes whose basics Proxies.list writes.
    lst = os.path.join(folder, "Proxies.list")
    if os.path.exists(lst):
        for line in open(lst, encoding="utf-8"):
            w = line.split()
            if len(w) >= 2 and w[0] in ("proxy", "vector"):
                classes.add(w[1])
            # What GenerateProxies.cmake declares and calls for the class.
            if len(w) == 2 and w[0] == "proxy":
                declared.add("CSharp_delete_" + w[1])
            elif len(w) == 3 and w[0] == "proxy":
                declared.add("CSharp_%sUpcast" % w[1])
                declared.add("CSharp_delete_" + w[1])
            elif len(w) >= 2 and w[0] == "vector":
                for f in ("new_%s__SWIG_0", "delete_%s", "%s_size", "%s_getitem", "%s_Add"):
                    declared.add("CSharp_" + f % w[1])
                    text += " KestrelPINVOKE.%s(" % (f % w[1])
    return declared, called & declared, classes, members


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cxx", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--overlay", required=True)
    ap.add_argument("--handwritten", required=True)
    ap.add_argument("--cs", required=True)
    ap.add_argument("--description", required=True)
    a = ap.parse_args()

    exports, registrations, passes = parse_declarations(preprocess(a.cxx, a.source))
    overlay = Overlay(a.overlay)
    read_sources(a.cxx, a.source, exports, set(registrations), overlay.deliverers)
    for e in exports.values():
        if e.kind == "method" and e.name == "CSharp_%s_getitem" % e.cls:
            ctype = e.ret[:-len("::Out")]
            for elem in element_cpp(passes.get(ctype, ctype)):
                VECTORS_BY_ELEMENT.setdefault(elem, e.cls)
    classes = find_classes(exports)
    describe(exports, overlay, classes)
    areas = sorted({e.area for e in exports.values()})
    for area in overlay.complete:
        if area not in areas:
            sys.exit("GenerateBinding.py: the overlay names an unknown area '%s'" % area)

    w = Writer(exports, overlay, classes, passes, scan_handwritten(a.handwritten), set(registrations))
    for area in overlay.complete:
        w.write_area(area)
    w.write_referenced()
    # And every vector class the hand-written code names.
    hand_text = "".join(open(p, encoding="utf-8").read() for p in glob.glob(os.path.join(a.handwritten, "*.cs")))
    for vec in sorted(w.vector_classes()):
        if re.search(r"\b%s\b" % vec, hand_text):
            w.need_vector(vec)
    for vec in list(w.vectors):
        w.write_vector(vec)
    w.write_referenced()

    # The description: one line per export.
    desc = ["# area class base kind export : C# signature (written by GenerateBinding.py)"]
    for e in sorted(exports.values(), key=lambda e: (e.area, e.cls or "", e.name)):
        c = classes.get(e.cls, {})
        rt = (vector_name(e.ret) or (e.delivers if e.ret == "int" else None) or ("bool" if e.boolean else "string" if e.callback_string
                                                   else pinvoke_type(e.ret, True)[0]))
        sig = "%s %s(%s)" % (rt, e.short, ", ".join("%s %s" % (pinvoke_type(t, False)[0], n) for t, n in e.params))
        desc.append("%s %s %s %s %s : %s" % (e.area, e.cls or "-", c.get("base") or "-", e.kind.replace(" ", "-"),
                                            e.name, sig))
    for r in sorted(registrations):
        desc.append("factory %s" % r)
    desc.append("complete %s" % " ".join(overlay.complete))
    write_if_changed(a.description, "\n".join(desc) + "\n")

    out = ["// Written by GenerateBinding.py from the library's export declarations and",
           "// Binding.overlay; edit those, not this.",
           "using System;", "using System.Collections.Generic;", "using System.Runtime.InteropServices;", "",
           "namespace Kestrel", "{", "    internal static partial class KestrelPINVOKE", "    {"]
    out.append("".join(w.imports).rstrip("\n"))
    out.append("    }")
    for cls, parts in w.bodies.items():
        header = [p[1] for p in parts if isinstance(p, tuple)]
        members = [p for p in parts if not isinstance(p, tuple)]
        if header:
            out.append("")
            out.append(header[0].rstrip("\n"))
        else:
            out.append("")
            out.append("    public partial class %s\n    {" % cls)
        for m in members:
            out.append("")
            out.append(m.rstrip("\n"))
        out.append("    }")
    out.append("")
    out.append("    internal static partial class Factories")
    out.append("    {")
    for cls in w.factories:
        out.append("        private static readonly KestrelPINVOKE.ObjectFactoryDelegate generated%sFactory =" % cls)
        out.append("            Handover.Callback(\"%s\", (p, o) => new %s(p, o));" % (cls, cls))
    out.append("")
    out.append("        // The factories of the classes this file makes.")
    out.append("        static partial void RegisterGenerated()")
    out.append("        {")
    for cls in w.factories:
        out.append("            KestrelPINVOKE.SWIGRegister%sObjectFactoryCallback_Kestrel(generated%sFactory);" % (cls, cls))
    out.append("        }")
    out.append("    }")
    out.append("")
    out.append("    internal static partial class KestrelPINVOKE")
    out.append("    {")
    for cls in w.factories:
        out.append('        [DllImport(Library, EntryPoint = "SWIGRegister%sObjectFactoryCallback_Kestrel")]' % cls)
        out.append("        internal static extern void SWIGRegister%sObjectFactoryCallback_Kestrel(ObjectFactoryDelegate callback);" % cls)
    out.append("    }")
    out.append("}")
    write_if_changed(a.cs, "\n".join(out) + "\n")


def write_if_changed(path, text):
    if os.path.exists(path) and open(path, encoding="utf-8").read() == text:
        return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
