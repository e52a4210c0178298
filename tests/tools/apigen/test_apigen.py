"""The generator's own behaviour: schema errors with file:line, member names, stable output."""

import contextlib
import io
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
APIGEN_DIR = os.environ.get("APIGEN_DIR", os.path.join(HERE, "..", "..", "..", "tools", "apigen"))
sys.path.insert(0, APIGEN_DIR)

import apigen  # noqa: E402
from schema import derive_member_name, Loc, SchemaError  # noqa: E402


class Workdir:
    def __init__(self, test):
        tmp = tempfile.TemporaryDirectory()
        test.addCleanup(tmp.cleanup)
        self.path = tmp.name

    def write(self, name, text):
        p = os.path.join(self.path, name)
        with open(p, "w", encoding="utf-8") as fh:
            fh.write(text)
        return p

    def run(self, *schemas, out="out", extra=()):
        err = io.StringIO()
        with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
            rc = apigen.main(["--output-dir", os.path.join(self.path, out), "--namespace", "t", *extra, *schemas])
        return rc, err.getvalue().strip()


class SchemaErrors(unittest.TestCase):
    # (schema text, line of the error, part of the message)
    CASES = [
        ("model A\n  x Foo\n", 2, "unknown type 'Foo'"),
        ("model A\n  x text\nenum A\n  X\n", 3, "duplicate name 'A'"),
        ("model A\n  x text\n  x int\n", 3, "duplicate field 'x'"),
        ("model A\n  x text\n  y text key x\n", 3, "duplicate JSON key 'x'"),
        ("model A\n  x [text\n", 2, "malformed type"),
        ("model A\n  x text sometimes\n", 2, "unknown option 'sometimes'"),
        ("model A\n  x int = \"a\"\n", 2, "does not fit type int"),
        ("model A\n  x text? const \"a\"\n", 2, "a constant field is required"),
        ("model A\n  x text unwritten\n", 2, "must be optional"),
        ("model A\n  x text whole\n", 2, "'whole' applies to decimal-num"),
        ("model A\n  x {PersonRef}\n", 2, "map values are"),
        ("model A request\n  x [decimal-2dp]\n", 2, "cannot hold decimal-2dp"),
        ("model Json\n", 1, "reserved"),
        ("  x text\n", 1, "indented line outside a declaration"),
        ("model A\n  x text key \"open\n", 2, "unterminated quoted text"),
        ("enum E\n  58\n", 2, "cannot derive a member name from '58'"),
        ("enum E number\n  58\n", 2, "needs a name"),
        ("enum E\n  A\n  b = A\n", 3, "duplicate value 'A'"),
        ("enum E\n  a\n  A\n", 3, "duplicate member 'a'"),
        ("enum E : Nothing\n", 1, "unknown value set 'Nothing'"),
        ("enum E write\n  A\nmodel M\n  e E\n", 4, "enum 'E' is write-only"),
        ("model R request\n  x text\nmodel M\n  r R?\n", 4, "model 'R' is request-only"),
        ("model R request\n  x text\nmodel F request read\n  r [R]?\n", 4, "model 'R' is request-only"),
        ("model M stored\n  x decimal-2dp\n", 2, "cannot round-trip"),
        ("model A\n  b B\nmodel B\n  a A?\n", 1, "hold each other by value"),
        ("model A : B\nmodel B : A\n", 1, "includes itself"),
        ("endpoint e GET /x\n", 1, "endpoint before any 'client' line"),
        ("client C\nendpoint e FETCH /x\n", 2, "unknown HTTP method"),
        ("client C\nendpoint e GET /x -> int\n", 2, "a result is a model"),
        ("client C\nendpoint e GET /x Nope -> text\n", 2, "unknown body model 'Nope'"),
        ("client C\nendpoint e GET /x/{id}/{id}\n", 2, "duplicate path parameter"),
        ("client C\nendpoint e GET /x/{id:}\n", 2, "malformed path parameter '{id:}'"),
        ("client C\nmodel M\nendpoint e GET /x/{id:M}\n", 3, "path parameter 'id' is text or an enumeration, not 'M'"),
        ("client C\nendpoint e GET /x/{id:Nope}\n", 2, "not 'Nope'"),
        ("client C\nenum K write\n  A\nendpoint e GET /x/{k:K}\n  k text?\n", 5, "duplicate parameter name 'k'"),
        ("client C\nendpoint e GET /x\n  a text?\n  b text? key a\n", 4, "duplicate query key 'a'"),
        ("client C\nendpoint e GET /x\nendpoint e GET /y\n", 3, "duplicate endpoint 'e'"),
        ("client C\nmodel M\nendpoint e GET /x\n  m M?\n", 4, "cannot be model 'M'"),
        ("client C\nendpoint e GET /x -> text idempotency-key\n", 2, "a GET takes no idempotency key"),
        ("client C\nendpoint e GET /x -> text receive-timeout 90\n", 2, "expected 'receive-timeout <seconds>s'"),
        ("client C\nendpoint e GET /x -> text receive-timeout\n", 2, "expected 'receive-timeout <seconds>s'"),
        ("client C\nendpoint e GET /x receive-timeout 1s receive-timeout 2s\n", 2, "two receive time-outs"),
        ("model T\n  c [T] depth\n", 2, "expected 'depth <levels>'"),
        ("model T\n  c [T] depth 0\n", 2, "expected 'depth <levels>'"),
        ("model T\n  c [text] depth 4\n", 2, "holds T itself or a list of it"),
        ("model U\n  x text\nmodel T\n  c [U] depth 4\n", 4, "holds T itself or a list of it"),
        ("model T request\n  c [T] depth 4\n", 2, "a request model is never read"),
        ("model T\n  c [T]? unwritten depth 4\n", 2, "an unwritten field is never read"),
        ("model A read\n  x text\n", 1, "'read' is an option of request models"),
        ("enum E write\n  A\nmodel M request read\n  e E\n", 4, "enum 'E' is write-only"),
        ("model A\n  x text const null\n", 2, "'const null' belongs to a request model"),
        ("model A request\n  x text = null\n", 2, "null is a constant only"),
        ("model A request\n  x [text] const null\n", 2, "a constant must be a plain value"),
        ("model P\n  id text\nmodel A request\n  x P const null\n", 4, "'const null' takes a plain type"),
        ("model A request\n  x text? excludes\n", 2, "expected 'excludes <field>'"),
        ("model A request\n  x text? excludes y\n", 2, "names no other field of A: 'y'"),
        ("model A request\n  x text? excludes x\n", 2, "names no other field of A: 'x'"),
        ("client C\nmodel B request\nendpoint e POST /x B -> text body-first\n", 3, "needs a body and a path"),
        ("client C\nendpoint e POST /x/{id} -> text body-first\n", 2, "needs a body and a path"),
        ("enum E unknown\n  A\n", 1, "'unknown' belongs to a write-only enum"),
        ("client C\nendpoint e GET /x -> text signature pdf\n", 2, "the result must be bytes"),
        ("client C\nendpoint e GET /x -> bytes signature doc\n", 2, "expected 'signature <kinds>'"),
        ("model A request\n  x text excludes y\n  y text?\n", 2, "'x' is not one"),
        ("model A request\n  x text? excludes y\n  y text? unwritten\n", 2, "'y' is not one"),
    ]

    def test_each_mistake_names_its_file_and_line(self):
        for text, line, message in self.CASES:
            with self.subTest(text=text):
                w = Workdir(self)
                path = w.write("bad.api", text)
                rc, err = w.run(path)
                self.assertEqual(rc, 1)
                self.assertIn(f"{path}:{line}: error: ", err)
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(os.path.join(w.path, "out")), "nothing is written on an error")

    def test_a_name_taken_in_another_file_points_at_the_first(self):
        w = Workdir(self)
        a = w.write("a.api", "model A\n  x text\n")
        b = w.write("b.api", "\nmodel A\n  y text\n")
        rc, err = w.run(a, b)
        self.assertEqual(rc, 1)
        self.assertIn(f"{b}:2: error: duplicate name 'A' (first declared at {a}:1)", err)

    def test_files_that_refer_to_each_other_fail(self):
        w = Workdir(self)
        a = w.write("a.api", "model A\n  b [B]\n")
        b = w.write("b.api", "model B\n  a [A]\n")
        rc, err = w.run(a, b)
        self.assertEqual(rc, 1)
        self.assertIn("schema files refer to each other", err)


class SecretNames(unittest.TestCase):
    """A field named like a password, key, code or credential must be marked `secret`."""

    def check(self, field):
        w = Workdir(self)
        return w.run(w.write("s.api", f"model A request\n  {field}\n"))

    def test_a_secret_by_its_name_must_be_marked(self):
        for field in ("password text", "newPassword text", "apiKey text?", "totpCode text?", "otpauthUrl text",
                      "recoveryCodes [text]", "credentials {text}", "pollSecret text", "secret text",
                      "accessToken text", "webhookSecret json?"):
            with self.subTest(field=field):
                rc, err = self.check(field)
                self.assertEqual(rc, 1)
                self.assertIn("s.api:2: error: ", err)
                self.assertIn("mark it 'secret'", err)

    def test_marked_secrets_and_names_that_only_look_alike_pass(self):
        for field in ("password text secret", "apiKey text? secret", "recoveryCodes [text]? secret",
                      "tokenType text", "keyLast4 text", "credentialHint text", "hasPassword bool",
                      "recoveryCodesRemaining number", "secret bool", "passwordChangedAt instant",
                      "apiKeyHint text", "apiKeys int"):
            with self.subTest(field=field):
                self.assertEqual(self.check(field), (0, ""))


class MemberNames(unittest.TestCase):
    def test_names_come_from_the_value_in_lower_camel_case(self):
        for value, name in [("RETURN_REQUESTED", "returnRequested"), ("OWN_FLEET", "ownFleet"),
                            ("in-stock", "inStock"), ("landing_page", "landingPage"), ("placedAt", "placedAt"),
                            ("TOTP", "totp"), ("sold out", "soldOut"), ("PAY_IN", "payIn"), ("v2", "v2")]:
            with self.subTest(value=value):
                self.assertEqual(derive_member_name(value, Loc("x.api", 1)), name)
        for value in ("58", "2fa", "--"):
            with self.assertRaises(SchemaError):
                derive_member_name(value, Loc("x.api", 1))


class Output(unittest.TestCase):
    SCHEMA = textwrap.dedent("""\
        client C
        enum E
          A_B
        model M copy
          e E
          x text?
        endpoint get GET /m/{id} -> M
          q text?
    """)

    def test_output_is_stable_and_matches_the_list(self):
        w = Workdir(self)
        path = w.write("one.api", self.SCHEMA)
        listed = io.StringIO()
        with contextlib.redirect_stdout(listed):
            self.assertEqual(apigen.main(["--list", "--output-dir", os.path.join(w.path, "a"), "--namespace", "t", path]), 0)
        self.assertFalse(os.path.exists(os.path.join(w.path, "a")), "--list writes nothing")
        self.assertEqual(w.run(path, out="a")[0], 0)
        self.assertEqual(w.run(path, out="b")[0], 0)
        written = sorted(os.path.join(d, f) for d, _, fs in os.walk(os.path.join(w.path, "a")) for f in fs)
        self.assertEqual(written, sorted(os.path.normpath(p) for p in listed.getvalue().split()))
        for p in written:
            other = p.replace(os.sep + "a" + os.sep, os.sep + "b" + os.sep, 1)
            with open(p, encoding="utf-8") as x, open(other, encoding="utf-8") as y:
                self.assertEqual(x.read(), y.read())
        self.assertEqual({os.path.relpath(p, os.path.join(w.path, "a")) for p in written},
                         {"models/one_decl.h", "models/one.h", "models/one.cpp", "clients/c.h", "clients/c.cpp"})

    def test_unchanged_files_are_not_rewritten(self):
        w = Workdir(self)
        path = w.write("one.api", self.SCHEMA)
        w.run(path)
        header = os.path.join(w.path, "out", "models", "one.h")
        os.utime(header, (1_000_000, 1_000_000))
        w.run(path)
        self.assertEqual(os.path.getmtime(header), 1_000_000)

    def test_no_clients_leaves_out_the_client_files(self):
        w = Workdir(self)
        path = w.write("one.api", self.SCHEMA)
        self.assertEqual(w.run(path, extra=["--no-clients"])[0], 0)
        self.assertEqual(sorted(os.listdir(os.path.join(w.path, "out"))), ["models"])

    def test_a_client_header_holds_no_model_of_any_area(self):
        w = Workdir(self)
        a = w.write("a.api", "client C\nmodel A\n  x text\nenum S\n  ON\nendpoint getA GET /a -> A\n  s S?\n")
        b = w.write("b.api", "client C\nmodel B\n  a A\nendpoint getB GET /b -> B\n")
        self.assertEqual(w.run(a, b)[0], 0)
        out = os.path.join(w.path, "out")

        def read(rel):
            with open(os.path.join(out, rel), encoding="utf-8") as fh:
                return fh.read()

        client = read("clients/c.h")
        self.assertIn('#include "../models/a_decl.h"', client)
        self.assertIn('#include "../models/b_decl.h"', client)
        self.assertNotIn('#include "../models/a.h"', client)
        self.assertNotIn('#include "../models/b.h"', client)
        for rel in ("models/a_decl.h", "models/b_decl.h"):
            decl = read(rel)
            self.assertNotRegex(decl, r"struct (A|B) \{", f"{rel} names its models only")
            self.assertNotRegex(decl, r'#include "[ab]\.h"', f"{rel} includes no full header")
        self.assertIn("class S {", read("models/a_decl.h"), "enums and query structs stay with the names")
        self.assertIn("struct GetAQuery {", read("models/a_decl.h"))
        self.assertIn('#include "a.h"', read("models/b.h"), "a model header still brings what its fields hold")

@unittest.skipUnless(os.environ.get("CMAKE_COMMAND"), "needs CMake")
class CMakeFunction(unittest.TestCase):
    def test_a_schema_error_stops_configuring_with_file_and_line(self):
        w = Workdir(self)
        bad = w.write("bad.api", "model A\n  x Nope\n")
        w.write("CMakeLists.txt", textwrap.dedent(f"""\
            cmake_minimum_required(VERSION 3.25)
            project(probe NONE)
            find_package(Python3 REQUIRED COMPONENTS Interpreter)
            include({os.path.join(APIGEN_DIR, 'apigen.cmake')})
            add_custom_target(probe)
            ivrelt_generate_api(TARGET probe SCHEMAS {bad} OUTPUT_DIR ${{CMAKE_BINARY_DIR}}/gen NAMESPACE t)
        """))
        proc = subprocess.run([os.environ["CMAKE_COMMAND"], "-S", w.path, "-B", os.path.join(w.path, "build")],
                              capture_output=True, text=True, timeout=60)
        self.assertNotEqual(proc.returncode, 0)
        self.assertIn(f"{bad}:2: error: unknown type 'Nope'", proc.stdout + proc.stderr)


if __name__ == "__main__":
    unittest.main()
