"""Parsing and checking of .api schema files (the language is described in README.md)."""

from __future__ import annotations

import os
import re
from dataclasses import dataclass, field
from decimal import Decimal
from typing import Dict, List, Optional, Union


class SchemaError(Exception):
    """A mistake in a schema, reported as "file:line: error: message"."""

    def __init__(self, loc: "Loc", message: str):
        super().__init__(f"{loc.path}:{loc.line}: error: {message}")


@dataclass(frozen=True)
class Loc:
    path: str
    line: int


SCALARS = {
    "text", "bool", "int", "number", "decimal", "decimal-num", "decimal-2dp",
    "instant", "instant-text", "json",
}
MAP_VALUES = {"text", "int", "number", "json"}
QUERY_SCALARS = {"text", "bool", "int", "number", "instant"}
HTTP_METHODS = {"GET", "POST", "PUT", "PATCH", "DELETE"}

CPP_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast requires return
short signed sizeof static static_assert static_cast struct switch template this thread_local
throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t while
xor xor_eq final override import module
""".split())
# Members of a generated model or enumeration that a field or member name must not hide.
RESERVED_FIELD_NAMES = {"fromJson", "toJson", "toString", "copyWith", "Changes", "kApiKind", "kApiTypeName"}
RESERVED_MEMBER_NAMES = {
    "fromJson", "toJson", "toString", "values", "valuesDefined", "index", "member", "unknownValue",
    "isUnknown", "Member", "Unknown", "kApiKind", "kApiTypeName",
}
# Names of the runtime in ivrelt::api that a generated type must not take.
RESERVED_TYPE_NAMES = {
    "JsonNumber", "AnyJson", "JsonMap", "Tristate", "Null", "null", "DecimalNumber", "ModelReadError",
    "detail", "Json", "Instant", "QString", "Task",
}

# Words of a field name that say it holds a secret: such a text (or list, map or JSON of texts)
# must be marked `secret`, so that no text form shows it. The last words and the pairs count only
# at the end of a name ("tokenType" is no token, "apiKeyHint" no key).
SECRET_WORDS = {"password", "totp", "otpauth", "credentials"}
SECRET_LAST_WORDS = {"token", "secret"}
SECRET_PAIRS = {("api", "key"), ("recovery", "codes")}
SECRET_TYPES = {"text", "json"}

IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
NUMBER = re.compile(r"^-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?$")


def cpp_name(name: str, reserved=frozenset()) -> str:
    """The C++ spelling of a schema name: keywords and reserved names get a trailing "_"."""
    return name + "_" if name in CPP_KEYWORDS or name in reserved else name


# ---- the parsed schema ----------------------------------------------------------------------


@dataclass
class Literal:
    kind: str  # "string", "number", "bool", "word" (an enumeration member) or "emptylist"
    text: str
    loc: Loc


@dataclass
class TypeRef:
    kind: str  # "scalar", "named", "list" or "map"
    name: str = ""
    elem: Optional["TypeRef"] = None
    loc: Optional[Loc] = None

    def __str__(self) -> str:
        if self.kind == "list":
            return f"[{self.elem}]"
        if self.kind == "map":
            return f"{{{self.elem}}}"
        return self.name


@dataclass
class Field:
    name: str
    type: TypeRef
    optional: bool
    loc: Loc
    key: str = ""
    default: Optional[Literal] = None
    const: Optional[Literal] = None
    secret: bool = False
    unwritten: bool = False
    nullable: bool = False
    whole: bool = False
    depth: Optional[int] = None  # the deepest nesting a read accepts through this field
    excludes: Optional[str] = None  # a field that may not be written together with this one
    doc: List[str] = field(default_factory=list)

    @property
    def cpp(self) -> str:
        return cpp_name(self.name, RESERVED_FIELD_NAMES)


@dataclass
class Model:
    name: str
    loc: Loc
    file: "SchemaFile"
    kind: str = "response"  # "response", "request" or "stored"
    base: Optional[str] = None
    copy: bool = False
    read: bool = False  # a request that is also read from JSON
    own_fields: List[Field] = field(default_factory=list)
    fields: List[Field] = field(default_factory=list)  # the base's, then its own
    doc: List[str] = field(default_factory=list)
    resolved: bool = False

    @property
    def readable(self) -> bool:
        return self.kind != "request" or self.read


@dataclass
class Member:
    name: str
    value: str  # the JSON text, or the number literal of a numeric enumeration
    loc: Loc
    doc: List[str] = field(default_factory=list)

    @property
    def cpp(self) -> str:
        return cpp_name(self.name, RESERVED_MEMBER_NAMES)


@dataclass
class ValueSet:
    name: str
    loc: Loc
    file: "SchemaFile"
    number: bool = False
    members: List[Member] = field(default_factory=list)


@dataclass
class Enum:
    name: str
    loc: Loc
    file: "SchemaFile"
    number: bool = False
    write: bool = False  # request only: no reader, and no catch-all unless `unknown`
    unknown: bool = False  # a write-only enumeration that still has the catch-all (made in code only)
    valueset: Optional[str] = None
    members: List[Member] = field(default_factory=list)
    doc: List[str] = field(default_factory=list)


@dataclass
class Client:
    name: str
    loc: Loc
    file: "SchemaFile"


@dataclass
class QueryParam:
    name: str
    loc: Loc
    type: Optional[TypeRef] = None  # None for a key that is never sent
    optional: bool = False
    key: str = ""
    default: Optional[Literal] = None
    const: Optional[Literal] = None
    doc: List[str] = field(default_factory=list)

    @property
    def never(self) -> bool:
        return self.type is None

    @property
    def cpp(self) -> str:
        return cpp_name(self.name)


@dataclass
class Endpoint:
    name: str
    client: str
    http: str
    path: str
    loc: Loc
    file: "SchemaFile"
    body: Optional[str] = None
    result: Optional[TypeRef] = None  # None: nothing
    query: List[QueryParam] = field(default_factory=list)
    path_params: List[str] = field(default_factory=list)
    path_types: Dict[str, str] = field(default_factory=dict)  # a parameter written as an enumeration
    doc: List[str] = field(default_factory=list)
    caller_key: bool = False  # the caller's idempotency key is a required argument
    body_first: bool = False  # the body comes before the path parameters in the argument list
    signature: List[str] = field(default_factory=list)  # the kinds of file a bytes answer may be
    receive_timeout: Optional[int] = None  # seconds the request waits for its answer

    @property
    def query_struct(self) -> str:
        return self.name[0].upper() + self.name[1:] + "Query"

    @property
    def struct_params(self) -> List[QueryParam]:
        return [q for q in self.query if not q.never and q.const is None and (q.optional or q.default)]

    @property
    def required_params(self) -> List[QueryParam]:
        return [q for q in self.query if not q.never and q.const is None and not q.optional and not q.default]


@dataclass
class SchemaFile:
    path: str
    stem: str
    enums: List[Enum] = field(default_factory=list)
    models: List[Model] = field(default_factory=list)
    valuesets: List[ValueSet] = field(default_factory=list)
    clients: List[Client] = field(default_factory=list)
    endpoints: List[Endpoint] = field(default_factory=list)
    depends: List["SchemaFile"] = field(default_factory=list)  # files whose headers this one includes


@dataclass
class Schema:
    files: List[SchemaFile]
    types: Dict[str, Union[Model, Enum]]
    clients: List[Client]


# ---- lexing ---------------------------------------------------------------------------------


@dataclass
class Token:
    text: str
    quoted: bool


def tokenize(line: str, loc: Loc):
    """Splits a line into tokens and its trailing comment."""
    tokens: List[Token] = []
    i, n = 0, len(line)
    while i < n:
        c = line[i]
        if c.isspace():
            i += 1
        elif c == "#":
            return tokens, line[i + 1:].strip()
        elif c == '"':
            i += 1
            out = []
            while True:
                if i >= n:
                    raise SchemaError(loc, "unterminated quoted text")
                c = line[i]
                if c == "\\" and i + 1 < n and line[i + 1] in '"\\':
                    out.append(line[i + 1])
                    i += 2
                elif c == '"':
                    i += 1
                    break
                else:
                    out.append(c)
                    i += 1
            tokens.append(Token("".join(out), True))
        else:
            j = i
            while j < n and not line[j].isspace() and line[j] not in '#"':
                j += 1
            tokens.append(Token(line[i:j], False))
            i = j
    return tokens, None


# ---- parsing --------------------------------------------------------------------------------


def parse_type(tok: Token, loc: Loc):
    """"text?", "[Model]", "{int}?" -> (TypeRef, optional)."""
    if tok.quoted:
        raise SchemaError(loc, f'expected a type, found "{tok.text}"')
    text = tok.text
    optional = text.endswith("?")
    if optional:
        text = text[:-1]
    return parse_type_text(text, loc), optional


def parse_type_text(text: str, loc: Loc) -> TypeRef:
    if text.startswith("[") and text.endswith("]"):
        return TypeRef("list", elem=parse_type_text(text[1:-1], loc), loc=loc)
    if text.startswith("{") and text.endswith("}"):
        return TypeRef("map", elem=parse_type_text(text[1:-1], loc), loc=loc)
    if text in SCALARS:
        return TypeRef("scalar", text, loc=loc)
    if IDENT.match(text):
        return TypeRef("named", text, loc=loc)
    raise SchemaError(loc, f"malformed type '{text}'")


def parse_literal(tok: Token, loc: Loc) -> Literal:
    if tok.quoted:
        return Literal("string", tok.text, loc)
    if tok.text in ("true", "false"):
        return Literal("bool", tok.text, loc)
    if tok.text == "[]":
        return Literal("emptylist", tok.text, loc)
    if tok.text == "null":
        return Literal("null", tok.text, loc)
    if NUMBER.match(tok.text):
        return Literal("number", tok.text, loc)
    if IDENT.match(tok.text):
        return Literal("word", tok.text, loc)
    raise SchemaError(loc, f"malformed value '{tok.text}'")


def derive_member_name(value: str, loc: Loc) -> str:
    """The lower-camel-case member name of a JSON text: "RETURN_REQUESTED" -> returnRequested."""
    words = [w for w in re.split(r"[^A-Za-z0-9]+", value) if w]
    if not words or not words[0][0].isalpha():
        raise SchemaError(loc, f"cannot derive a member name from '{value}': give one as 'name = {value}'")
    out = []
    for i, w in enumerate(words):
        if w.upper() == w:
            w = w.lower()
        out.append(w[0].lower() + w[1:] if i == 0 else w[0].upper() + w[1:])
    return "".join(out)


class Parser:
    def __init__(self, sfile: SchemaFile, text: str):
        self.file = sfile
        self.lines = text.splitlines()
        self.client: Optional[str] = None

    def loc(self, lineno: int) -> Loc:
        return Loc(self.file.path, lineno)

    def parse(self):
        block = None  # the declaration that indented lines belong to
        doc: List[str] = []
        for index, raw in enumerate(self.lines):
            loc = self.loc(index + 1)
            tokens, comment = tokenize(raw, loc)
            if not tokens:
                if comment is not None and raw.strip().startswith("#"):
                    doc.append(comment)
                else:
                    doc = []
                continue
            if comment:
                doc.append(comment)
            indented = raw[:1].isspace()
            if indented:
                if block is None:
                    raise SchemaError(loc, "indented line outside a declaration")
                self.member_line(block, tokens, loc, doc)
            else:
                block = self.declaration(tokens, loc, doc)
            doc = []

    def declaration(self, t: List[Token], loc: Loc, doc: List[str]):
        word = t[0].text
        if t[0].quoted or word not in ("model", "enum", "values", "client", "endpoint"):
            raise SchemaError(loc, f"expected model, enum, values, client or endpoint, found '{word}'")
        if len(t) < 2 or not IDENT.match(t[1].text) or t[1].quoted:
            raise SchemaError(loc, f"expected a name after '{word}'")
        name = t[1].text
        rest = t[2:]
        if word == "model":
            m = Model(name, loc, self.file, doc=list(doc))
            rest = self.base(rest, loc, m, "base")
            for tok in rest:
                if tok.text in ("request", "response", "stored") and not tok.quoted:
                    m.kind = tok.text
                elif tok.text == "copy" and not tok.quoted:
                    m.copy = True
                elif tok.text == "read" and not tok.quoted:
                    m.read = True
                else:
                    raise SchemaError(loc, f"unknown model option '{tok.text}'")
            self.file.models.append(m)
            return m
        if word == "enum":
            e = Enum(name, loc, self.file, doc=list(doc))
            rest = self.base(rest, loc, e, "valueset")
            for tok in rest:
                if tok.text == "number" and not tok.quoted:
                    e.number = True
                elif tok.text == "write" and not tok.quoted:
                    e.write = True
                elif tok.text == "unknown" and not tok.quoted:
                    e.unknown = True
                else:
                    raise SchemaError(loc, f"unknown enum option '{tok.text}'")
            if e.unknown and not e.write:
                raise SchemaError(loc, "'unknown' belongs to a write-only enum: a readable one always has the catch-all")
            self.file.enums.append(e)
            return e
        if word == "values":
            v = ValueSet(name, loc, self.file)
            for tok in rest:
                if tok.text == "number" and not tok.quoted:
                    v.number = True
                else:
                    raise SchemaError(loc, f"unknown values option '{tok.text}'")
            self.file.valuesets.append(v)
            return v
        if word == "client":
            if rest:
                raise SchemaError(loc, "unexpected text after the client name")
            self.file.clients.append(Client(name, loc, self.file))
            self.client = name
            return None
        return self.endpoint(name, rest, loc, doc)

    @staticmethod
    def base(rest: List[Token], loc: Loc, decl, attr: str) -> List[Token]:
        if rest and rest[0].text == ":" and not rest[0].quoted:
            if len(rest) < 2 or not IDENT.match(rest[1].text):
                raise SchemaError(loc, "expected a name after ':'")
            setattr(decl, attr, rest[1].text)
            return rest[2:]
        return rest

    def endpoint(self, name: str, t: List[Token], loc: Loc, doc: List[str]) -> Endpoint:
        if self.client is None:
            raise SchemaError(loc, "endpoint before any 'client' line")
        if len(t) < 2:
            raise SchemaError(loc, "expected: endpoint <name> <HTTP method> <path> [<body>] [-> <result>] [idempotency-key]")
        http, path = t[0].text, t[1].text
        if http not in HTTP_METHODS:
            raise SchemaError(loc, f"unknown HTTP method '{http}'")
        if not path.startswith("/"):
            raise SchemaError(loc, f"the path must begin with '/': '{path}'")
        e = Endpoint(name, self.client, http, path, loc, self.file, doc=list(doc))
        rest = self.receive_timeout(t[2:], loc, e)
        kinds, rest = self.take_option(rest, "signature", r"^(pdf|xlsx)(\|(pdf|xlsx))*$",
                                       "signature <kinds>', as 'signature pdf|xlsx", loc)
        if kinds is not None:
            e.signature = kinds.split("|")
        if any(tok.text == "body-first" and not tok.quoted for tok in rest):
            e.body_first = True
            rest = [tok for tok in rest if tok.quoted or tok.text != "body-first"]
        if rest and not rest[-1].quoted and rest[-1].text == "idempotency-key":
            if http == "GET":
                raise SchemaError(loc, "a GET takes no idempotency key")
            e.caller_key = True
            rest = rest[:-1]
        if rest and rest[0].text != "->":
            if not IDENT.match(rest[0].text):
                raise SchemaError(loc, f"expected a body model, found '{rest[0].text}'")
            e.body = rest[0].text
            rest = rest[1:]
        if rest:
            if rest[0].text != "->" or len(rest) != 2:
                raise SchemaError(loc, "expected '-> <result>' at the end of the endpoint")
            e.result = parse_type_text(rest[1].text, loc)
        for part in re.findall(r"\{([^}]*)\}", path):
            name, _, typ = part.partition(":")
            if not IDENT.match(name) or (_ and not IDENT.match(typ)):
                raise SchemaError(loc, f"malformed path parameter '{{{part}}}'")
            if name in e.path_params:
                raise SchemaError(loc, f"duplicate path parameter '{name}'")
            e.path_params.append(name)
            if typ:
                e.path_types[name] = typ
        self.file.endpoints.append(e)
        return e

    def receive_timeout(self, rest: List[Token], loc: Loc, e: Endpoint) -> List[Token]:
        """Takes `receive-timeout <N>s` out of an endpoint line's trailing words."""
        usage = "receive-timeout <seconds>s', as 'receive-timeout 90s"
        value, rest = self.take_option(rest, "receive-timeout", r"^[1-9][0-9]*s$", usage, loc)
        if value is not None:
            if self.take_option(rest, "receive-timeout", r".*", usage, loc)[0] is not None:
                raise SchemaError(loc, "two receive time-outs")
            e.receive_timeout = int(value[:-1])
        return rest

    def member_line(self, block, t: List[Token], loc: Loc, doc: List[str]):
        if isinstance(block, Model):
            block.own_fields.append(self.field(t, loc, doc))
        elif isinstance(block, (Enum, ValueSet)):
            if isinstance(block, Enum) and block.valueset:
                raise SchemaError(loc, f"enum '{block.name}' takes its members from '{block.valueset}'")
            block.members.append(self.member(t, loc, doc))
        elif isinstance(block, Endpoint):
            block.query.append(self.query_param(t, loc, doc))
        else:
            raise SchemaError(loc, "indented line outside a declaration")

    @staticmethod
    def member(t: List[Token], loc: Loc, doc: List[str]) -> Member:
        if len(t) == 1:
            return Member("", t[0].text, loc, list(doc))
        if len(t) == 3 and t[1].text == "=" and IDENT.match(t[0].text) and not t[0].quoted:
            return Member(t[0].text, t[2].text, loc, list(doc))
        raise SchemaError(loc, "expected a member: <json value> or <name> = <json value>")

    def options(self, t: List[Token], loc: Loc, target, allowed) -> None:
        i = 0
        while i < len(t):
            tok = t[i]
            word = tok.text if not tok.quoted else None
            if word in ("=", "const", "key"):
                if i + 1 >= len(t):
                    raise SchemaError(loc, f"expected a value after '{word}'")
                value = t[i + 1]
                if word == "key":
                    target.key = value.text
                elif word == "=":
                    if target.default is not None:
                        raise SchemaError(loc, "two defaults")
                    target.default = parse_literal(value, loc)
                else:
                    if target.const is not None:
                        raise SchemaError(loc, "two constants")
                    target.const = parse_literal(value, loc)
                i += 2
                continue
            if word in allowed:
                setattr(target, word, True)
                i += 1
                continue
            raise SchemaError(loc, f"unknown option '{tok.text}'")

    def field(self, t: List[Token], loc: Loc, doc: List[str]) -> Field:
        if len(t) < 2 or not IDENT.match(t[0].text) or t[0].quoted:
            raise SchemaError(loc, "expected a field: <name> <type> [options]")
        ftype, optional = parse_type(t[1], loc)
        f = Field(t[0].text, ftype, optional, loc, doc=list(doc))
        options = self.excludes_option(self.depth_option(t[2:], loc, f), loc, f)
        self.options(options, loc, f, {"secret", "unwritten", "nullable", "whole"})
        f.key = f.key or f.name
        return f

    @staticmethod
    def take_option(t: List[Token], word: str, pattern: str, usage: str, loc: Loc):
        """Takes the first `<word> <value>` out of the tokens: (value or None, the rest)."""
        for i, tok in enumerate(t):
            if tok.quoted or tok.text != word:
                continue
            value = t[i + 1].text if i + 1 < len(t) else ""
            if not re.match(pattern, value):
                raise SchemaError(loc, f"expected '{usage}'")
            return value, t[:i] + t[i + 2:]
        return None, t

    def depth_option(self, t: List[Token], loc: Loc, f: Field) -> List[Token]:
        """Takes `depth <N>` out of a field's options."""
        value, rest = self.take_option(t, "depth", r"^[1-9][0-9]*$", "depth <levels>', as 'depth 64", loc)
        if value is not None:
            f.depth = int(value)
        return rest

    def excludes_option(self, t: List[Token], loc: Loc, f: Field) -> List[Token]:
        """Takes `excludes <field>` out of a field's options."""
        value, rest = self.take_option(t, "excludes", IDENT.pattern, "excludes <field>", loc)
        if value is not None:
            f.excludes = value
        return rest

    def query_param(self, t: List[Token], loc: Loc, doc: List[str]) -> QueryParam:
        if len(t) < 2 or not IDENT.match(t[0].text) or t[0].quoted:
            raise SchemaError(loc, "expected a query parameter: <name> <type> [options] or <name> never")
        q = QueryParam(t[0].text, loc, doc=list(doc))
        if t[1].text == "never" and not t[1].quoted:
            self.options(t[2:], loc, q, set())
            if q.default or q.const:
                raise SchemaError(loc, "a key that is never sent takes no value")
        else:
            q.type, q.optional = parse_type(t[1], loc)
            self.options(t[2:], loc, q, set())
        q.key = q.key or q.name
        return q


# ---- checking -------------------------------------------------------------------------------


class Checker:
    def __init__(self, files: List[SchemaFile]):
        self.files = files
        self.types: Dict[str, Union[Model, Enum]] = {}
        self.valuesets: Dict[str, ValueSet] = {}
        self.clients: Dict[str, Client] = {}

    def run(self) -> Schema:
        self.collect()
        for f in self.files:
            for vs in f.valuesets:
                self.check_members(vs.name, vs.members, vs.number)
            for e in f.enums:
                self.resolve_enum(e)
        for f in self.files:
            for m in f.models:
                self.resolve_fields(m, [])
        for f in self.files:
            for m in f.models:
                for fl in m.fields:
                    self.check_field(m, fl)
                if m.kind == "stored":
                    self.check_stored(m, m, set())
            self.check_endpoints(f)
        self.check_endpoint_names()
        for f in self.files:
            self.order_models(f)
        self.file_dependencies()
        return Schema(self.files, self.types, [c for f in self.files for c in f.clients])

    def collect(self):
        taken: Dict[str, Loc] = {}

        def claim(name: str, loc: Loc, what: str):
            if name in taken:
                prev = taken[name]
                raise SchemaError(loc, f"duplicate name '{name}' (first declared at {prev.path}:{prev.line})")
            if name in RESERVED_TYPE_NAMES or name in CPP_KEYWORDS:
                raise SchemaError(loc, f"'{name}' is reserved and cannot name {what}")
            taken[name] = loc

        for f in self.files:
            for m in f.models:
                claim(m.name, m.loc, "a model")
                self.types[m.name] = m
            for e in f.enums:
                claim(e.name, e.loc, "an enum")
                self.types[e.name] = e
            for v in f.valuesets:
                claim(v.name, v.loc, "a value set")
                self.valuesets[v.name] = v
            for c in f.clients:
                if c.name in self.clients:
                    continue  # a client may be named in several files
                claim(c.name, c.loc, "a client")
                self.clients[c.name] = c
        for f in self.files:
            for e in f.endpoints:
                if e.struct_params:
                    claim(e.query_struct, e.loc, "the query of an endpoint")

    def check_members(self, owner: str, members: List[Member], number: bool):
        names: Dict[str, Loc] = {}
        values: Dict[object, Loc] = {}
        for m in members:
            if number:
                if not NUMBER.match(m.value):
                    raise SchemaError(m.loc, f"'{m.value}' is not a number in numeric '{owner}'")
                if not m.name:
                    raise SchemaError(m.loc, f"numeric member {m.value} needs a name: 'name = {m.value}'")
                key: object = Decimal(m.value)
            else:
                if not m.name:
                    m.name = derive_member_name(m.value, m.loc)
                key = m.value
            if m.name in names:
                raise SchemaError(m.loc, f"duplicate member '{m.name}' in '{owner}'")
            if key in values:
                raise SchemaError(m.loc, f"duplicate value '{m.value}' in '{owner}'")
            names[m.name] = m.loc
            values[key] = m.loc

    def resolve_enum(self, e: Enum):
        if e.valueset:
            vs = self.valuesets.get(e.valueset)
            if vs is None:
                raise SchemaError(e.loc, f"unknown value set '{e.valueset}'")
            if vs.number != e.number:
                raise SchemaError(e.loc, f"'{e.name}' and value set '{vs.name}' differ in being numeric")
            e.members = [Member(m.name, m.value, m.loc, m.doc) for m in vs.members]
        else:
            self.check_members(e.name, e.members, e.number)
        if not e.members:
            raise SchemaError(e.loc, f"enum '{e.name}' has no members")

    def resolve_fields(self, m: Model, chain: List[str]):
        if m.resolved:
            return
        if m.name in chain:
            raise SchemaError(m.loc, f"'{m.name}' includes itself through its base")
        fields: List[Field] = []
        if m.base:
            base = self.types.get(m.base)
            if not isinstance(base, Model):
                raise SchemaError(m.loc, f"unknown base model '{m.base}'")
            self.resolve_fields(base, chain + [m.name])
            fields = list(base.fields)
        fields += m.own_fields
        names: Dict[str, Loc] = {}
        keys: Dict[str, Loc] = {}
        for fl in fields:
            if fl.name in names:
                raise SchemaError(fl.loc, f"duplicate field '{fl.name}' in '{m.name}'")
            if fl.key in keys:
                raise SchemaError(fl.loc, f"duplicate JSON key '{fl.key}' in '{m.name}'")
            names[fl.name] = fl.loc
            keys[fl.key] = fl.loc
        m.fields = fields
        m.resolved = True

    def lookup(self, ref: TypeRef) -> Union[Model, Enum]:
        t = self.types.get(ref.name)
        if t is None:
            raise SchemaError(ref.loc, f"unknown type '{ref.name}'")
        return t

    def check_type(self, ref: TypeRef, readable: bool, owner: str):
        if ref.kind == "list":
            if ref.elem.kind in ("list", "map"):
                raise SchemaError(ref.loc, "lists hold models, enums or plain values, not lists or maps")
            if ref.elem.kind == "scalar" and ref.elem.name == "decimal-2dp":
                raise SchemaError(ref.loc, "a list cannot hold decimal-2dp values")
            self.check_type(ref.elem, readable, owner)
        elif ref.kind == "map":
            if ref.elem.kind != "scalar" or ref.elem.name not in MAP_VALUES:
                raise SchemaError(ref.loc, "map values are text, int, number or json")
        elif ref.kind == "named":
            t = self.lookup(ref)
            if readable and isinstance(t, Enum) and t.write:
                raise SchemaError(ref.loc, f"'{owner}' is read from JSON but enum '{t.name}' is write-only")
            if readable and isinstance(t, Model) and not t.readable:
                raise SchemaError(ref.loc, f"'{owner}' is read from JSON but model '{t.name}' is request-only")

    def check_literal(self, lit: Literal, ref: TypeRef, what: str):
        if lit.kind == "null":
            if what != "constant":
                raise SchemaError(lit.loc, f"null is a constant only, not a {what}")
            return
        kind = ref.kind
        if kind == "list":
            if lit.kind != "emptylist":
                raise SchemaError(lit.loc, f"the {what} of a list can only be []")
            return
        if kind == "map":
            raise SchemaError(lit.loc, f"a map takes no {what}")
        if kind == "named":
            t = self.lookup(ref)
            if isinstance(t, Model):
                raise SchemaError(lit.loc, f"a model field takes no {what}")
            if lit.kind != "word" or lit.text not in {m.name for m in t.members}:
                raise SchemaError(lit.loc, f"the {what} of '{t.name}' must be one of its members")
            return
        name = ref.name
        ok = {
            "text": ("string",), "instant-text": ("string",), "decimal": ("string",), "decimal-2dp": ("string",),
            "decimal-num": ("string", "number"), "bool": ("bool",), "int": ("number",), "number": ("number",),
        }.get(name)
        if ok is None:
            raise SchemaError(lit.loc, f"a field of type {name} takes no {what}")
        if lit.kind not in ok:
            raise SchemaError(lit.loc, f"'{lit.text}' does not fit type {name}")
        if name == "int" and not re.match(r"^-?[0-9]+$", lit.text):
            raise SchemaError(lit.loc, f"'{lit.text}' is not an integer")
        if name in ("decimal", "decimal-2dp", "decimal-num") and not re.match(r"^-?[0-9]+(\.[0-9]+)?$", lit.text):
            raise SchemaError(lit.loc, f"'{lit.text}' is not a plain decimal")

    def check_field(self, m: Model, f: Field):
        if not IDENT.match(f.name):
            raise SchemaError(f.loc, f"malformed field name '{f.name}'")
        self.check_secret_name(f)
        self.check_type(f.type, m.readable, m.name)
        if f.whole and not (f.type.kind == "scalar" and f.type.name == "decimal-num"):
            raise SchemaError(f.loc, "'whole' applies to decimal-num fields only")
        if f.const is not None:
            if f.optional or f.default or f.nullable or f.unwritten or f.secret:
                raise SchemaError(f.loc, "a constant field is required and takes no other value option")
            if f.type.kind in ("list", "map"):
                raise SchemaError(f.loc, "a constant must be a plain value or an enum member")
            self.check_literal(f.const, f.type, "constant")
        if f.default is not None:
            if f.optional or f.nullable or f.unwritten:
                raise SchemaError(f.loc, "a field with a default is not optional")
            self.check_literal(f.default, f.type, "default")
        if f.unwritten and not f.optional:
            raise SchemaError(f.loc, "a field that is never written must be optional ('?')")
        if f.nullable and f.unwritten:
            raise SchemaError(f.loc, "a field that is never written cannot be nullable")
        if m.read and m.kind != "request":
            raise SchemaError(m.loc, "'read' is an option of request models")
        if f.depth is not None:
            self.check_depth(m, f)
        if f.excludes is not None:
            self.check_excludes(m, f)
        if f.const is not None and f.const.kind == "null":
            self.check_null_const(m, f)

    @staticmethod
    def check_secret_name(f: Field):
        """A field named like a password, key, code or credential must be marked `secret`."""
        ref = f.type.elem if f.type.kind in ("list", "map") else f.type
        if f.secret or ref.kind != "scalar" or ref.name not in SECRET_TYPES:
            return
        words = [w.lower() for w in re.findall(r"[A-Z]?[a-z0-9]+|[A-Z]+(?![a-z])", f.name)]
        if SECRET_WORDS.intersection(words) or words[-1] in SECRET_LAST_WORDS or tuple(words[-2:]) in SECRET_PAIRS:
            raise SchemaError(f.loc, f"'{f.name}' names a secret: mark it 'secret' so no text form shows it")

    @staticmethod
    def check_excludes(m: Model, f: Field):
        """Two optional written fields of which a write may hold one at most."""
        other = next((o for o in m.fields if o.name == f.excludes), None)
        if other is None or other is f:
            raise SchemaError(f.loc, f"'excludes' names no other field of {m.name}: '{f.excludes}'")
        for x in (f, other):
            if not x.optional or x.nullable or x.unwritten or x.const is not None:
                raise SchemaError(f.loc, f"'excludes' joins two optional written fields; '{x.name}' is not one")

    @staticmethod
    def check_null_const(m: Model, f: Field):
        """`const null` writes an explicit JSON null that no value of the field can stand for."""
        if m.readable:
            raise SchemaError(f.loc, "'const null' belongs to a request model: a read model would read it back")
        if f.type.kind != "scalar":
            raise SchemaError(f.loc, "'const null' takes a plain type")

    @staticmethod
    def check_depth(m: Model, f: Field):
        """A depth limit belongs on the field through which a read model nests in itself."""
        ref = f.type.elem if f.type.kind == "list" else f.type
        if ref.kind != "named" or ref.name != m.name:
            raise SchemaError(f.loc, f"'depth' applies to a field that holds {m.name} itself or a list of it")
        if not m.readable:
            raise SchemaError(f.loc, "'depth' limits reading: a request model is never read")
        if f.unwritten:
            raise SchemaError(f.loc, "'depth' limits reading: an unwritten field is never read")

    def check_stored(self, top: Model, m: Model, seen: set):
        if m.name in seen:
            return
        seen.add(m.name)
        for f in m.fields:
            ref = f.type.elem if f.type.kind == "list" else f.type
            if ref.kind == "scalar" and ref.name == "decimal-2dp":
                raise SchemaError(f.loc, f"stored model '{top.name}' cannot round-trip decimal-2dp field '{f.name}'")
            if ref.kind == "named":
                t = self.lookup(ref)
                if isinstance(t, Model):
                    self.check_stored(top, t, seen)

    def check_query_literal(self, q: QueryParam, lit: Literal, what: str):
        self.check_literal(lit, q.type, what)

    def check_endpoints(self, f: SchemaFile):
        for e in f.endpoints:
            if e.client not in self.clients:
                raise SchemaError(e.loc, f"unknown client '{e.client}'")
            if e.body:
                t = self.types.get(e.body)
                if not isinstance(t, Model):
                    raise SchemaError(e.loc, f"unknown body model '{e.body}'")
            if e.signature and not (e.result and e.result.kind == "named" and e.result.name == "bytes"):
                raise SchemaError(e.loc, "'signature' checks a bytes answer: the result must be bytes")
            if e.body_first and not (e.body and e.path_params):
                raise SchemaError(e.loc, "'body-first' needs a body and a path parameter")
            if e.result is not None:
                r = e.result
                ok = (r.kind == "scalar" and r.name == "text") or (r.kind == "named" and r.name == "bytes")
                if r.kind == "named" and r.name != "bytes":
                    t = self.lookup(r)
                    if not isinstance(t, Model) or not t.readable:
                        raise SchemaError(e.loc, f"result '{r.name}' is not a readable model")
                    ok = True
                if r.kind == "list":
                    el = r.elem
                    if el.kind == "scalar" and el.name == "text":
                        ok = True
                    elif el.kind == "named":
                        t = self.lookup(el)
                        if not isinstance(t, Model) or not t.readable:
                            raise SchemaError(e.loc, f"result '[{el.name}]' is not a list of readable models")
                        ok = True
                if not ok:
                    raise SchemaError(e.loc, f"a result is a model, [model], [text], text or bytes, not '{r}'")
            for name, typ in e.path_types.items():
                t = self.types.get(typ)
                if not isinstance(t, Enum):
                    raise SchemaError(e.loc, f"path parameter '{name}' is text or an enumeration, not '{typ}'")
            keys: Dict[str, Loc] = {}
            names = set(e.path_params)
            for q in e.query:
                if q.key in keys:
                    raise SchemaError(q.loc, f"duplicate query key '{q.key}'")
                keys[q.key] = q.loc
                if q.never:
                    continue
                if q.name in names or (e.caller_key and q.name == "idempotencyKey"):
                    raise SchemaError(q.loc, f"duplicate parameter name '{q.name}'")
                names.add(q.name)
                ref = q.type
                if ref.kind == "list":
                    if not (ref.elem.kind == "scalar" and ref.elem.name == "text"):
                        raise SchemaError(q.loc, "a query list holds text")
                elif ref.kind == "named":
                    if not isinstance(self.lookup(ref), Enum):
                        raise SchemaError(q.loc, f"a query value cannot be model '{ref.name}'")
                elif ref.kind != "scalar" or ref.name not in QUERY_SCALARS:
                    raise SchemaError(q.loc, f"a query value cannot be of type {ref}")
                if q.const is not None:
                    if q.optional or q.default:
                        raise SchemaError(q.loc, "a constant query value takes no other value option")
                    self.check_query_literal(q, q.const, "constant")
                if q.default is not None:
                    if q.optional:
                        raise SchemaError(q.loc, "a query value with a default is not optional")
                    self.check_query_literal(q, q.default, "default")

    def check_endpoint_names(self):
        seen: Dict[tuple, Loc] = {}
        for f in self.files:
            for e in f.endpoints:
                prev = seen.get((e.client, e.name))
                if prev:
                    raise SchemaError(e.loc, f"duplicate endpoint '{e.name}' of {e.client} (first at {prev.path}:{prev.line})")
                seen[(e.client, e.name)] = e.loc

    @staticmethod
    def value_deps(m: Model) -> List[str]:
        """Models that must be complete before m: held by value, not in a list."""
        return [f.type.name for f in m.fields if f.type.kind == "named" and f.const is None]

    def order_models(self, f: SchemaFile):
        local = {m.name: m for m in f.models}
        state: Dict[str, int] = {}
        out: List[Model] = []

        def visit(m: Model, path: List[str]):
            s = state.get(m.name)
            if s == 2:
                return
            if s == 1:
                raise SchemaError(m.loc, "models hold each other by value: " + " -> ".join(path + [m.name]))
            state[m.name] = 1
            for dep in self.value_deps(m):
                if dep in local:
                    visit(local[dep], path + [m.name])
            state[m.name] = 2
            out.append(m)

        for m in f.models:
            visit(m, [])
        f.models = out

    def file_dependencies(self):
        def refs(ref: Optional[TypeRef]):
            while ref is not None and ref.kind in ("list", "map"):
                ref = ref.elem
            if ref is not None and ref.kind == "named" and ref.name in self.types:
                yield self.types[ref.name].file

        for f in self.files:
            deps: List[SchemaFile] = []
            for m in f.models:
                for fl in m.fields:
                    deps.extend(refs(fl.type))
            for e in f.endpoints:
                for q in e.query:
                    deps.extend(refs(q.type))
                for typ in e.path_types.values():
                    deps.extend(refs(TypeRef("named", typ)))
            f.depends = []
            for d in deps:
                if d is not f and d not in f.depends:
                    f.depends.append(d)
        state: Dict[str, int] = {}

        def visit(f: SchemaFile, path: List[str]):
            if state.get(f.path) == 2:
                return
            if state.get(f.path) == 1:
                raise SchemaError(Loc(f.path, 1), "schema files refer to each other: " + " -> ".join(path + [f.stem]))
            state[f.path] = 1
            for d in f.depends:
                visit(d, path + [f.stem])
            state[f.path] = 2

        for f in self.files:
            visit(f, [])


def load(paths: List[str]) -> Schema:
    files: List[SchemaFile] = []
    stems: Dict[str, str] = {}
    for p in paths:
        stem = os.path.splitext(os.path.basename(p))[0]
        if not re.match(r"^[a-z][a-z0-9_]*$", stem):
            raise SchemaError(Loc(p, 1), f"schema file names are snake_case: '{stem}'")
        if stem in stems:
            raise SchemaError(Loc(p, 1), f"two schema files named '{stem}' ({stems[stem]})")
        stems[stem] = p
        try:
            with open(p, encoding="utf-8") as fh:
                text = fh.read()
        except OSError as err:
            raise SchemaError(Loc(p, 1), f"cannot read the schema: {err.strerror}")
        sf = SchemaFile(p, stem)
        Parser(sf, text).parse()
        files.append(sf)
    return Checker(files).run()


