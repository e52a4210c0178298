"""C++ output of a checked schema: one header and one source per schema file, one pair per client."""

from __future__ import annotations

import re
from typing import Dict, List, Optional, Tuple

from schema import Endpoint, Enum, Field, Literal, Model, QueryParam, Schema, SchemaFile, TypeRef, cpp_name

RT = "::ivrelt::api"
D = "::ivrelt::api::detail"
JSON = "::ivrelt::Json"
NET = "::ivrelt::net"

SCALAR_CPP = {
    "text": "QString",
    "bool": "bool",
    "int": "std::int64_t",
    "number": f"{RT}::JsonNumber",
    "decimal": "QString",
    "decimal-num": f"{RT}::DecimalNumber",
    "decimal-2dp": "QString",
    "instant": "::ivrelt::Instant",
    "instant-text": "QString",
    "json": f"{RT}::AnyJson",
}


def snake(name: str) -> str:
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", name).lower()


def c_string(text: str) -> str:
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ord(ch) < 0x20 or ord(ch) == 0x7F:
            out.append(f"\\{ord(ch):03o}")
        elif ch == "?":
            out.append("\\?")  # no trigraphs
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def comment_lines(doc: List[str], indent: str) -> List[str]:
    return [f"{indent}// {line}".rstrip() for line in doc]


class Emitter:
    def __init__(self, schema: Schema, namespace: str, clients: bool):
        self.schema = schema
        self.ns = namespace
        self.clients = clients

    # ---- types and values -------------------------------------------------------------------

    def cpp_type(self, ref: TypeRef) -> str:
        if ref.kind == "scalar":
            return SCALAR_CPP[ref.name]
        if ref.kind == "list":
            return f"std::vector<{self.cpp_type(ref.elem)}>"
        if ref.kind == "map":
            return f"{RT}::JsonMap<{self.cpp_type(ref.elem)}>"
        return ref.name

    def field_type(self, f: Field) -> str:
        t = self.cpp_type(f.type)
        if f.nullable:
            return f"{RT}::Tristate<{t}>"
        if f.optional:
            return f"std::optional<{t}>"
        return t

    def literal(self, lit: Literal, ref: TypeRef) -> str:
        """The C++ value of a literal, of exactly the C++ type of ref."""
        if lit.kind == "emptylist":
            return "{}"
        if lit.kind == "null":
            return self.null_literal(ref)
        if ref.kind == "named":
            return f"{ref.name}({ref.name}::{self.member_cpp(ref.name, lit.text)})"
        name = ref.name
        if name in ("text", "decimal", "decimal-2dp", "instant-text"):
            return f"QStringLiteral({c_string(lit.text)})"
        if name == "decimal-num":
            return f"{RT}::DecimalNumber(QStringLiteral({c_string(lit.text)}))"
        if name == "bool":
            return lit.text
        if name == "int":
            return f"std::int64_t{{{lit.text}}}"
        if name == "number":
            return f"{RT}::JsonNumber({self.number_literal(lit.text)})"
        raise AssertionError(name)

    def null_literal(self, ref: TypeRef) -> str:
        """An explicit JSON null: written as null and shown as null in the text form."""
        return f"{RT}::Tristate<{self.cpp_type(ref)}>({RT}::null)"

    @staticmethod
    def number_literal(text: str) -> str:
        if re.match(r"^-?[0-9]+$", text):
            return f"std::int64_t{{{text}}}"
        return text if ("." in text or "e" in text or "E" in text) else text + ".0"

    def member_cpp(self, enum_name: str, member: str) -> str:
        e = self.schema.types[enum_name]
        for m in e.members:
            if m.name == member:
                return m.cpp
        raise AssertionError(member)

    def initializer(self, f: Field) -> str:
        if f.default is not None:
            return " = " + self.literal(f.default, f.type)
        if not f.optional and not f.nullable and f.type.kind == "scalar":
            if f.type.name == "bool":
                return " = false"
            if f.type.name == "int":
                return " = 0"
        return "{}"  # designated initializers may leave it out without a warning

    # ---- enumerations -----------------------------------------------------------------------

    @staticmethod
    def has_catch_all(e: Enum) -> bool:
        return not e.write or e.unknown

    def enum_header(self, e: Enum) -> List[str]:
        kind = "writeOnlyEnum" if e.write else ("numberEnum" if e.number else "textEnum")
        members = ", ".join([m.cpp for m in e.members] + (["Unknown"] if self.has_catch_all(e) else []))
        n = e.name
        out = comment_lines(e.doc, "")
        out.append(f"class {n} {{")
        out.append(" public:")
        out.append(f"  static constexpr {D}::TypeKind kApiKind = {D}::TypeKind::{kind};")
        out.append(f"  static constexpr const char* kApiTypeName = {c_string(n)};")
        out.append(f"  enum Member : int {{ {members} }};")
        out.append("")
        if e.write and e.unknown:
            out.append("  // The catch-all: it has no value and cannot be written.")
            out.append(f"  constexpr {n}() = default;")
            out.append(f"  constexpr {n}(Member member) : member_(member) {{}}")
            out.append("  constexpr operator Member() const { return member_; }")
            out.append("  constexpr Member member() const { return member_; }")
            out.append("  constexpr int index() const { return member_; }")
            out.append("  constexpr bool isUnknown() const { return member_ == Unknown; }")
        elif e.write:
            out.append(f"  constexpr {n}() = default;")
            out.append(f"  constexpr {n}(Member member) : member_(member) {{}}")
            out.append("  constexpr operator Member() const { return member_; }")
            out.append("  constexpr Member member() const { return member_; }")
            out.append("  constexpr int index() const { return member_; }")
        else:
            value = f"std::optional<{'::ivrelt::api::JsonNumber' if e.number else 'QString'}>"
            out.append("  // The catch-all without a value: it cannot be written.")
            out.append(f"  {n}() = default;")
            out.append(f"  {n}(Member member) : member_(member) {{}}")
            out.append("  operator Member() const { return member_; }")
            out.append("  Member member() const { return member_; }")
            out.append("  int index() const { return member_; }")
            out.append("  bool isUnknown() const { return member_ == Unknown; }")
            out.append("  // The JSON value a catch-all was read from (written back unchanged).")
            out.append(f"  const {value}& unknownValue() const {{ return unknown_; }}")
            arg = "const ::ivrelt::api::JsonNumber& value" if e.number else "const QString& value"
            out.append("  // Never fails: a value of no member gives the catch-all, which keeps it.")
            out.append(f"  static {n} fromJson({arg});")
        out.append(f"  {JSON} toJson() const;")
        out.append("  QString toString() const;")
        out.append(f"  static std::vector<{n}> values();")
        out.append(f"  static std::vector<{n}> valuesDefined();")
        out.append("")
        if e.write:
            out.append(f"  friend constexpr bool operator==({n} a, {n} b) {{ return a.member_ == b.member_; }}")
            out.append(f"  friend constexpr bool operator==({n} a, Member b) {{ return a.member_ == b; }}")
        else:
            out.append(f"  friend bool operator==(const {n}& a, Member b) {{ return a.member_ == b; }}")
            out.append(f"  friend bool operator==(const {n}& a, const {n}& b) {{")
            out.append("    return a.member_ == b.member_ && a.unknown_ == b.unknown_;")
            out.append("  }")
        out.append("")
        out.append(" private:")
        if e.write and e.unknown:
            out.append("  Member member_ = Unknown;")
        elif e.write:
            out.append(f"  Member member_ = {e.members[0].cpp};")
        else:
            out.append("  Member member_ = Unknown;")
            out.append(f"  {value} unknown_;")
        out.append("};")
        out.append(f"size_t qHash(const {n}& value, size_t seed = 0) noexcept;")
        return out

    def enum_source(self, e: Enum) -> List[str]:
        n = e.name
        names = ", ".join(c_string(m.cpp) for m in e.members)
        if e.number:
            values = ", ".join(f"{RT}::JsonNumber({self.number_literal(m.value)})" for m in e.members)
            info_type, value_type = "NumberEnumInfo", f"{RT}::JsonNumber"
        else:
            values = ", ".join("u" + c_string(m.value) for m in e.members)
            utf8 = ", ".join(c_string(m.value) for m in e.members)
            info_type, value_type = "TextEnumInfo", "QStringView"
        count = len(e.members)
        out = [
            "namespace {",
            f"constexpr const char* k{n}Names[] = {{{names}}};",
            f"constexpr {value_type} k{n}Values[] = {{{values}}};",
        ]
        if e.number:
            out.append(f"constexpr {D}::{info_type} k{n}Info{{{c_string(n)}, k{n}Names, k{n}Values, {count}}};")
        else:
            out.append(f"constexpr const char* k{n}Json[] = {{{utf8}}};")
            out.append(f"constexpr {D}::{info_type} k{n}Info{{{c_string(n)}, k{n}Names, k{n}Values, k{n}Json, {count}}};")
        out += ["}  // namespace", ""]
        all_members = ", ".join([m.cpp for m in e.members] + (["Unknown"] if self.has_catch_all(e) else []))
        defined = ", ".join(m.cpp for m in e.members)
        if e.write:
            # With a catch-all the text form is the JSON value, as for a readable enumeration.
            text = (f"{D}::enumToString(k{n}Info, member_)" if e.unknown
                    else f"{D}::enumMemberText(kApiTypeName, k{n}Names[member_])")
            out += [
                f"{JSON} {n}::toJson() const {{ return {D}::enumToJson(k{n}Info, member_, std::nullopt); }}",
                "",
                f"QString {n}::toString() const {{ return {text}; }}",
                "",
            ]
        else:
            arg = f"const {RT}::JsonNumber& value" if e.number else "const QString& value"
            out += [
                f"{n} {n}::fromJson({arg}) {{",
                f"  {n} result;",
                f"  const int i = {D}::enumIndex(k{n}Info, value);",
                "  if (i < 0)",
                "    result.unknown_ = value;",
                "  else",
                "    result.member_ = static_cast<Member>(i);",
                "  return result;",
                "}",
                "",
                f"{JSON} {n}::toJson() const {{ return {D}::enumToJson(k{n}Info, member_, unknown_); }}",
                "",
                f"QString {n}::toString() const {{ return {D}::enumToString(k{n}Info, member_); }}",
                "",
            ]
        out += [
            f"std::vector<{n}> {n}::values() {{ return {{{all_members}}}; }}",
            "",
            f"std::vector<{n}> {n}::valuesDefined() {{ return {{{defined}}}; }}",
            "",
        ]
        if e.write:
            out += [
                f"size_t qHash(const {n}& value, size_t seed) noexcept {{",
                "  return qHashMulti(seed, value.index());",
                "}",
            ]
        else:
            out += [
                f"size_t qHash(const {n}& value, size_t seed) noexcept {{",
                "  return value.unknownValue() ? qHashMulti(seed, value.index(), *value.unknownValue())",
                "                              : qHashMulti(seed, value.index());",
                "}",
            ]
        return out

    # ---- models -----------------------------------------------------------------------------

    @staticmethod
    def members(m: Model) -> List[Field]:
        return [f for f in m.fields if f.const is None]

    def model_header(self, m: Model) -> List[str]:
        n = m.name
        out = comment_lines(m.doc, "")
        out.append(f"struct {n} {{")
        out.append(f"  static constexpr {D}::TypeKind kApiKind = {D}::TypeKind::model;")
        out.append(f"  static constexpr const char* kApiTypeName = {c_string(n)};")
        out.append("")
        for f in m.fields:
            out += comment_lines(f.doc, "  ")
            if f.const is not None:
                out.append(f"  // {f.name}: always written as {f.const.text}.")
                continue
            note = "  // Kept in the record, never written." if f.unwritten else None
            if note:
                out.append(note)
            out.append(f"  {self.field_type(f)} {f.cpp}{self.initializer(f)};")
        if m.copy:
            out.append("")
            out.append("  // Replacements for copyWith: a field left out keeps its value; an optional")
            out.append("  // field given api::null becomes absent.")
            out.append("  struct Changes {")
            for f in self.members(m):
                t = self.cpp_type(f.type)
                if f.optional and not f.nullable:
                    ct = f"{RT}::Tristate<{t}>"
                else:
                    ct = f"std::optional<{self.field_type(f)}>"
                out.append(f"    {ct} {f.cpp}{{}};")
            out.append("  };")
            out.append(f"  {n} copyWith(const Changes& changes) const;")
        out.append("")
        if m.readable:
            out.append(f"  static {n} fromJson(const {JSON}& json);")
        out.append(f"  {JSON} toJson() const;")
        out.append("  QString toString() const;")
        out.append(f"  bool operator==(const {n}& other) const;")
        out.append("};")
        out.append(f"size_t qHash(const {n}& value, size_t seed = 0) noexcept;")
        return out

    def write_call(self, f: Field, value: str) -> str:
        key = c_string(f.key)
        if f.type.kind == "scalar" and f.type.name == "decimal-num":
            return f"  w.putDecimal({key}, {value}, {'true' if f.whole else 'false'});"
        if f.type.kind == "scalar" and f.type.name == "decimal-2dp":
            return f"  w.putFixed2({key}, {value});"
        return f"  w.put({key}, {value});"

    def readable_enum(self, ref: TypeRef) -> Optional[str]:
        if ref.kind == "named":
            t = self.schema.types.get(ref.name)
            if isinstance(t, Enum) and not t.write:
                return ref.name
        return None

    def catch_all_checks(self, m: Model) -> List[str]:
        """A request never sends a catch-all, not even one read from JSON (which would otherwise
        write back the value it was read from): the bare catch-all's toJson throws."""
        out: List[str] = []
        for f in m.fields:
            if f.unwritten or f.const is not None:
                continue
            listed = f.type.kind == "list"
            enum = self.readable_enum(f.type.elem if listed else f.type)
            if enum is None:
                continue
            refuse = f"static_cast<void>({enum}().toJson());"
            if f.nullable:
                value, guard = f"(*{f.cpp})", f"{f.cpp}.hasValue()"
            elif f.optional:
                value, guard = f"(*{f.cpp})", f"{f.cpp}"
            else:
                value, guard = f.cpp, None
            if listed:
                check = f"for (const auto& e : {value}) if (e.isUnknown()) {refuse}"
            else:
                check = f"if ({value}.isUnknown()) {refuse}"
            out.append(f"  if ({guard}) {{ {check} }}" if guard else f"  {check}")
        return out

    def exclusion_checks(self, m: Model) -> List[str]:
        """Fields that exclude each other: a write holding both throws before anything is sent."""
        out: List[str] = []
        for f in m.fields:
            if f.excludes is None:
                continue
            other = next(o for o in m.fields if o.name == f.excludes)
            out.append(f"  if ({f.cpp} && {other.cpp}) {D}::refuseBoth(kApiTypeName, {c_string(f.name)}, {c_string(other.name)});")
        return out

    def model_source(self, m: Model) -> List[str]:
        n = m.name
        out: List[str] = []
        if m.readable:
            out.append(f"{n} {n}::fromJson(const {JSON}& json) {{")
            secrets = [f.key for f in self.members(m) if f.secret and not f.unwritten]
            if secrets:
                # A read error carries the object read, with these values masked.
                keys = ", ".join(c_string(k) for k in secrets)
                out.append(f"  static constexpr const char* kSecretKeys[] = {{{keys}}};")
                out.append(f"  {D}::ModelReader r(json, kApiTypeName, kSecretKeys);")
            else:
                out.append(f"  {D}::ModelReader r(json, kApiTypeName);")
            out.append(f"  {n} v;")
            for f in self.members(m):
                if f.unwritten:
                    continue
                call = "readOr" if f.default is not None else "read"
                if f.depth is not None:
                    out += self.nesting_read(f, call)
                    continue
                out.append(f"  r.{call}({c_string(f.key)}, v.{f.cpp});")
            out.append("  return v;")
            out.append("}")
            out.append("")
        out.append(f"{JSON} {n}::toJson() const {{")
        if m.kind == "request":
            out += self.catch_all_checks(m)
        out += self.exclusion_checks(m)
        out.append(f"  {D}::ObjectWriter w({len([f for f in m.fields if not f.unwritten])});")
        for f in m.fields:
            if f.unwritten:
                continue
            value = self.literal(f.const, f.type) if f.const is not None else f.cpp
            out.append(self.write_call(f, value))
        out.append("  return w.take();")
        out.append("}")
        out.append("")
        out.append(f"QString {n}::toString() const {{")
        out.append(f"  {D}::TextForm t(kApiTypeName);")
        for f in m.fields:
            name = c_string(f.name)
            if f.const is not None:
                out.append(f"  t.add({name}, {self.literal(f.const, f.type)});")
            elif f.secret:
                out.append(f"  t.secret({name}, {D}::isPresent({f.cpp}));")
            else:
                out.append(f"  t.add({name}, {f.cpp});")
        out.append("  return t.take();")
        out.append("}")
        out.append("")
        # Field by field rather than defaulted: clang 16 crashes on a defaulted comparison of a
        # model that holds a list of its own type (a category tree).
        if self.members(m):
            terms = [f"{f.cpp} == other.{f.cpp}" for f in self.members(m)]
            out.append(f"bool {n}::operator==(const {n}& other) const {{")
            out.append(f"  return {terms[0]}" + "".join(f" &&\n         {t}" for t in terms[1:]) + ";")
            out.append("}")
        else:
            out.append(f"bool {n}::operator==(const {n}& /*other*/) const {{ return true; }}")
        out.append("")
        if m.copy:
            arg = "changes" if self.members(m) else "/*changes*/"
            out.append(f"{n} {n}::copyWith(const Changes& {arg}) const {{")
            out.append(f"  {n} copy = *this;")
            for f in self.members(m):
                out.append(f"  {D}::applyChange(copy.{f.cpp}, changes.{f.cpp});")
            out.append("  return copy;")
            out.append("}")
            out.append("")
        arg = "value" if self.members(m) else "/*value*/"
        out.append(f"size_t qHash(const {n}& {arg}, size_t seed) noexcept {{")
        out.append(f"  {D}::HashBuilder h(seed, {n}::kApiTypeName);")
        for f in self.members(m):
            out.append(f"  h.add(value.{f.cpp});")
        out.append("  return h.value();")
        out.append("}")
        return out

    @staticmethod
    def nesting_read(f: Field, call: str) -> List[str]:
        """Reads a self-nesting field under a per-thread level count, so a deep answer fails
        with a read error before the reader's recursion can exhaust the stack."""
        level = f"{f.cpp}Nesting"
        return [
            f"  static thread_local int {level} = 0;",
            "  {",
            f"    const {D}::NestingGuard nesting({level}, {f.depth}, kApiTypeName, {c_string(f.key)});",
            f"    r.{call}({c_string(f.key)}, v.{f.cpp});",
            "  }",
        ]

    # ---- endpoints --------------------------------------------------------------------------

    def query_type(self, q: QueryParam) -> str:
        return self.cpp_type(q.type)

    def query_struct(self, e: Endpoint) -> List[str]:
        out = [f"// The optional query values of {e.client}::{e.name}.", f"struct {e.query_struct} {{"]
        for q in e.struct_params:
            out += comment_lines(q.doc, "  ")
            if q.default is not None:
                out.append(f"  {self.query_type(q)} {q.cpp} = {self.literal(q.default, q.type)};")
            else:
                out.append(f"  std::optional<{self.query_type(q)}> {q.cpp}{{}};")
        out.append("};")
        return out

    @staticmethod
    def by_value(cpp: str) -> bool:
        return cpp in ("bool", "std::int64_t")

    def result_type(self, e: Endpoint) -> str:
        r = e.result
        if r is None:
            return "void"
        if r.kind == "scalar":
            return "QString"
        if r.kind == "named" and r.name == "bytes":
            return "QByteArray"
        if r.kind == "list":
            return "QStringList" if r.elem.kind == "scalar" else f"std::vector<{r.elem.name}>"
        return r.name

    def params(self, e: Endpoint, defaults: bool) -> str:
        ps = [f"const {e.path_types.get(p, 'QString')}& {cpp_name(p)}" for p in e.path_params]
        if e.body:
            ps.insert(0 if e.body_first else len(ps), f"const {e.body}& body")
        for q in e.required_params:
            t = self.query_type(q)
            ps.append(f"{t} {q.cpp}" if self.by_value(t) else f"const {t}& {q.cpp}")
        if e.caller_key:
            ps.append("const QString& idempotencyKey")
        if e.struct_params:
            ps.append(f"{e.query_struct} query" + (" = {}" if defaults else ""))
        ps.append(f"const {NET}::RequestExtras& extras" + (" = {}" if defaults else ""))
        return ", ".join(ps)

    @staticmethod
    def endpoint_models(e: Endpoint) -> List[str]:
        names = []
        if e.body:
            names.append(e.body)
        r = e.result
        if r is not None and r.kind == "list" and r.elem.kind != "scalar":
            names.append(r.elem.name)
        elif r is not None and r.kind == "named" and r.name != "bytes":
            names.append(r.name)
        return names

    def endpoint_decl(self, e: Endpoint) -> List[str]:
        out = comment_lines(e.doc, "  ")
        out.append(f"  // {e.http} {e.path}")
        out.append(f"  QCoro::Task<{self.result_type(e)}> {e.name}({self.params(e, True)});")
        return out

    def path_expr(self, e: Endpoint) -> str:
        parts = re.split(r"\{([^}]*)\}", e.path)
        exprs = []
        for i, part in enumerate(parts):
            if i % 2:
                name = part.partition(":")[0]
                segment = "enumPathSegment" if name in e.path_types else "pathSegment"
                exprs.append(f"{D}::{segment}({cpp_name(name)})")
            elif part:
                exprs.append(f"QStringLiteral({c_string(part)})")
        return " + ".join(exprs)

    def endpoint_source(self, e: Endpoint) -> List[str]:
        r = e.result
        rtype = self.result_type(e)
        response_type = ""
        if r is not None and r.kind == "scalar":
            response_type = f", {NET}::ResponseType::plain"
        elif r is not None and r.kind == "named" and r.name == "bytes":
            response_type = f", {NET}::ResponseType::bytes"
        out = [
            f"QCoro::Task<{rtype}> {e.client}::{e.name}({self.params(e, False)}) {{",
            f"  {NET}::RequestOptions options =",
            f"      {D}::requestOptions({c_string(e.http)}, {self.path_expr(e)}, extras{response_type});",
        ]
        if e.caller_key:
            out.append("  options.extras.idempotencyKey = idempotencyKey;")
        out += self.receive_timeout(e)
        for q in e.query:
            key = c_string(q.key)
            if q.never:
                out.append(f"  // {q.key}: never sent.")
            elif q.const is not None:
                out.append(f"  {D}::addQuery(options.query, {key}, {self.literal(q.const, q.type)});")
            elif q in e.struct_params:
                out.append(f"  {D}::addQuery(options.query, {key}, query.{q.cpp});")
            else:
                out.append(f"  {D}::addQuery(options.query, {key}, {q.cpp});")
        if e.body:
            out.append("  options.body = body.toJson();")
        # The HTTP client stays alive with the request even when the endpoint client goes first.
        out.append(f"  const std::shared_ptr<{NET}::HttpClient> http = http_;")
        if r is None:
            out.append("  co_await http->fetch(std::move(options));")
        else:
            out.append(f"  const {NET}::HttpResponse response = co_await http->fetch(std::move(options));")
            if r.kind == "scalar":
                out.append(f"  co_return {D}::responseText(response);")
            elif r.kind == "named" and r.name == "bytes" and e.signature:
                kinds = ", ".join(f"{RT}::FileKind::{k}" for k in e.signature)
                out.append(f"  co_return {D}::responseFile(response, {{{kinds}}});")
            elif r.kind == "named" and r.name == "bytes":
                out.append(f"  co_return {D}::responseBytes(response);")
            elif r.kind == "list" and r.elem.kind == "scalar":
                out.append(f"  co_return {D}::responseTextList(response);")
            elif r.kind == "list":
                out.append(f"  co_return {D}::responseModelList<{r.elem.name}>(response);")
            else:
                out.append(f"  co_return {r.name}::fromJson({D}::responseObject(response, {r.name}::kApiTypeName));")
        out.append("}")
        return out

    @staticmethod
    def receive_timeout(e: Endpoint) -> List[str]:
        """The endpoint's own wait for its answer; a time-out in the caller's extras wins."""
        if e.receive_timeout is None:
            return []
        return [
            "  if (!options.extras.receiveTimeout) {",
            f"    options.extras.receiveTimeout = std::chrono::seconds({e.receive_timeout});",
            "  }",
        ]

    # ---- files ------------------------------------------------------------------------------

    def banner(self, source: str) -> List[str]:
        return [f"// Generated by tools/apigen from {source}. Do not edit."]

    def open_ns(self) -> str:
        return f"namespace {self.ns} {{"

    def close_ns(self) -> str:
        return f"}}  // namespace {self.ns}"

    def decl_header_file(self, f: SchemaFile) -> str:
        """The light half of a schema file: its enumerations, the names of its models and its
        endpoints' query structs. Client headers include only these, so a file that calls one
        endpoint parses the models it uses and no others."""
        out = self.banner(f.stem + ".api") + [
            "#pragma once",
            "",
            "#include <QString>",
            "",
            "#include <cstdint>",
            "#include <optional>",
            "#include <vector>",
            "",
            '#include "core/api/model_support.h"',
        ]
        out += [f'#include "{d.stem}_decl.h"' for d in f.depends]
        out += ["", self.open_ns(), ""]
        if f.models:
            out += [f"struct {m.name};" for m in f.models] + [""]
        for e in f.enums:
            out += self.enum_header(e) + [""]
        for e in f.endpoints:
            if e.struct_params:
                out += self.query_struct(e) + [""]
        out += [self.close_ns()]
        if f.enums:
            out.append("")
        for t in [e.name for e in f.enums]:
            q = f"{self.ns}::{t}"
            out.append(f"template <>\nstruct std::hash<{q}> : {D}::QHashAdapter<{q}> {{}};")
        return "\n".join(out) + "\n"

    @staticmethod
    def defined_first(f: SchemaFile) -> List[Model]:
        """The file's models in their order, each after the models of the file its fields hold:
        clang instantiates a member's default value where it is declared, and a list of a model
        that is only declared there does not compile."""
        own = {m.name: m for m in f.models}
        done: List[Model] = []
        seen = set()

        def names(ref: Optional[TypeRef]):
            while ref is not None:
                if ref.kind == "named":
                    yield ref.name
                ref = ref.elem

        def visit(m: Model) -> None:
            if m.name in seen:
                return
            seen.add(m.name)
            for fld in m.fields:
                for name in names(fld.type):
                    if name in own and name != m.name:
                        visit(own[name])
            done.append(m)

        for m in f.models:
            visit(m)
        return done

    def model_header_file(self, f: SchemaFile) -> str:
        out = self.banner(f.stem + ".api") + [
            "#pragma once",
            "",
            f'#include "{f.stem}_decl.h"',
        ]
        out += [f'#include "{d.stem}.h"' for d in f.depends]
        out += ["", self.open_ns(), ""]
        for m in self.defined_first(f):
            out += self.model_header(m) + [""]
        out += [self.close_ns(), ""]
        for t in [m.name for m in f.models]:
            q = f"{self.ns}::{t}"
            out.append(f"template <>\nstruct std::hash<{q}> : {D}::QHashAdapter<{q}> {{}};")
        return "\n".join(out) + "\n"

    def model_source_file(self, f: SchemaFile) -> str:
        out = self.banner(f.stem + ".api") + [f'#include "{f.stem}.h"', ""]
        endpoints = f.endpoints if self.clients else []
        if endpoints:
            # The bodies and answers of its endpoints may be models of other files.
            owners = []
            for e in endpoints:
                for name in self.endpoint_models(e):
                    owner = self.schema.types[name].file
                    if owner is not f and owner not in owners:
                        owners.append(owner)
            out += [f'#include "{o.stem}.h"' for o in sorted(owners, key=lambda o: o.stem)]
            out.append('#include "core/api/endpoint_support.h"')
            used = []
            for e in endpoints:
                if e.client not in used:
                    used.append(e.client)
            out += [f'#include "../clients/{snake(c)}.h"' for c in used]
            out.append("")
        out += [self.open_ns(), ""]
        for e in f.enums:
            out += self.enum_source(e) + [""]
        for m in f.models:
            out += self.model_source(m) + [""]
        for e in endpoints:
            out += self.endpoint_source(e) + [""]
        out.append(self.close_ns())
        return "\n".join(out) + "\n"

    def client_names(self) -> List[str]:
        names: List[str] = []
        for c in self.schema.clients:
            if c.name not in names:
                names.append(c.name)
        return names

    def client_header_file(self, client: str) -> str:
        out = self.banner("the API schemas") + [
            "#pragma once",
            "",
            "#include <QByteArray>",
            "#include <QString>",
            "#include <QStringList>",
            "",
            "#include <memory>",
            "",
            "#include <qcoro/qcorotask.h>",
            "",
            '#include "core/net/http_client.h"',
        ]
        # Only the light halves: a caller includes the model headers of the answers it reads.
        out += [f'#include "../models/{f.stem}_decl.h"' for f in self.schema.files]
        out += [
            "",
            self.open_ns(),
            "",
            "// One coroutine per endpoint. Arguments are read before the first suspension, so",
            "// temporaries may be passed; the answer is read into the result type.",
            f"class {client} {{",
            " public:",
            f"  explicit {client}(std::shared_ptr<{NET}::HttpClient> http);",
            f"  const std::shared_ptr<{NET}::HttpClient>& httpClient() const {{ return http_; }}",
        ]
        for f in self.schema.files:
            eps = [e for e in f.endpoints if e.client == client]
            if not eps:
                continue
            out += ["", f"  // ---- {f.stem}.api"]
            for e in eps:
                out += self.endpoint_decl(e)
        out += [
            "",
            " private:",
            f"  std::shared_ptr<{NET}::HttpClient> http_;",
            "};",
            "",
            self.close_ns(),
        ]
        return "\n".join(out) + "\n"

    def client_source_file(self, client: str) -> str:
        out = self.banner("the API schemas") + [
            f'#include "{snake(client)}.h"',
            "",
            "#include <utility>",
            "",
            self.open_ns(),
            "",
            f"{client}::{client}(std::shared_ptr<{NET}::HttpClient> http) : http_(std::move(http)) {{}}",
            "",
            self.close_ns(),
        ]
        return "\n".join(out) + "\n"

    def outputs(self) -> List[Tuple[str, object]]:
        """(relative path, producer) in a fixed order."""
        files: List[Tuple[str, object]] = []
        for f in self.schema.files:
            files.append((f"models/{f.stem}_decl.h", lambda f=f: self.decl_header_file(f)))
            files.append((f"models/{f.stem}.h", lambda f=f: self.model_header_file(f)))
            files.append((f"models/{f.stem}.cpp", lambda f=f: self.model_source_file(f)))
        if self.clients:
            for c in self.client_names():
                files.append((f"clients/{snake(c)}.h", lambda c=c: self.client_header_file(c)))
                files.append((f"clients/{snake(c)}.cpp", lambda c=c: self.client_source_file(c)))
        return files
