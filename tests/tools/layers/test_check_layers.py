"""The layer check fails on each kind of wrong include and passes a tree that keeps the order."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.environ.get("CHECK_LAYERS", os.path.join(os.path.dirname(__file__), "..", "..", "..", "scripts",
                                                     "check_layers.py"))


class LayerCheck(unittest.TestCase):
    def tree(self, files):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        for rel, text in files.items():
            path = os.path.join(tmp.name, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as fh:
                fh.write(text)
        widgets = os.path.join(tmp.name, "qt", "QtWidgets")
        os.makedirs(widgets)
        for name in ("QWidget", "qwidget.h", "QLabel"):
            open(os.path.join(widgets, name), "w").close()
        return tmp.name, widgets

    def check(self, files, features=("inbox=", "sales=pos", "pos="), allowed=None):
        root, widgets = self.tree(files)
        args = [sys.executable, SCRIPT, "--root", root, "--widgets-dir", widgets]
        if allowed is not None:
            path = os.path.join(root, "allowed.txt")
            with open(path, "w", encoding="utf-8") as fh:
                fh.write("# ui files that still call the service\n" + "".join(a + "\n" for a in allowed))
            args += ["--service-calls-allowed", path]
        for f in features:
            args += ["--feature", f]
        done = subprocess.run(args, capture_output=True, text=True, timeout=30)
        return done.returncode, done.stderr

    def test_a_tree_in_order_passes(self):
        rc, err = self.check({
            "core/money/decimal.h": "#include <QString>\n#include \"core/time/instant.h\"\n",
            "core/ui/theme.h": "#include <QWidget>\n#include \"core/money/decimal.h\"\n",
            "app/shell/shell.cpp": "#include \"core/ui/theme.h\"\n#include \"app/router/router.h\"\n",
            "features/sales/ui/sale_screen.cpp": "#include <QLabel>\n#include \"features/pos/public/cart.h\"\n"
                                                 "#include \"features/sales/model/sale.h\"\n#include \"app/shell/shell.h\"\n",
            "features/sales/model/sale.h": "#include \"core/money/decimal.h\"\n",
            "features/sales/model/sale_controller.cpp": "co_await apiCall(client->appPosReleaseDue(id));\n",
            "features/sales/ui/sales_screen.cpp": "// a widget never calls apiCall( itself\nmodel_->appear();\n",
            "features/pos/public/cart.h": "#include \"features/pos/model/line.h\"\n#include \"features/pos/ui/cart_view.h\"\n",
            "main.cpp": "#include \"features/register_features.h\"\n#include \"features/sales/sales_feature.h\"\n",
            "core/platform/qt_platform_services.h": "#include <QWidget>\n",
        })
        self.assertEqual((rc, err), (0, ""))

    def test_each_wrong_include_names_its_file_and_line(self):
        # (file, text, part of the message)
        cases = [
            ("core/net/client.cpp", "#include <QString>\n#include \"core/ui/theme.h\"\n",
             "core/net/client.cpp:2: error: \"core/ui/theme.h\" belongs to the ui layer"),
            ("core/orders/labels.h", "#include \"app/nav/nav_table.h\"\n", "belongs to the frame layer"),
            ("app/shell/shell_model.cpp", "#include \"features/inbox/model/summary.h\"\n", "belongs to feature 'inbox'"),
            ("features/inbox/inbox.cpp", "#include \"features/sales/model/sale.h\"\n", "belongs to feature 'sales'"),
            ("core/media/upload.cpp", "#include <QWidget>\n", "<QWidget> is Qt Widgets"),
            ("l10n/strings.cpp", "#include <QtWidgets/QApplication>\n", "is Qt Widgets"),
            ("features/pos/model/cart.cpp", "#include <QLabel>\n", "is Qt Widgets"),
            ("features/pos/model/cart.h", "#include \"features/pos/ui/cart_view.h\"\n", "may not include its ui part"),
            ("features/sales/model/sale.h", "#include \"features/pos/model/cart.h\"\n",
             "\"features/pos/model/cart.h\" is its model part of feature 'pos': another area includes only "
             "features/pos/public/"),
            ("features/sales/ui/sale_screen.cpp", "#include \"features/pos/ui/cart_view.h\"\n",
             "is its ui part of feature 'pos'"),
            ("features/sales/sales_feature.cpp", "#include \"features/pos/pos_feature.h\"\n",
             "is a header outside its public part of feature 'pos'"),
            ("features/sales/ui/sale_screen.cpp", "#include \"x.h\"\n\n  co_await apiCall(client->appPosSale(id));\n",
             "features/sales/ui/sale_screen.cpp:3: error: a ui file calls the service itself (apiCall)"),
            ("features/sales/ui/sale_screen.cpp", "auto task = client_->appPosReleaseDue(id);\n",
             "calls the service itself (appPosReleaseDue)"),
            ("features/sales/ui/sale_screen.cpp", "task = api.appShopExportSales(query);\n",
             "calls the service itself (appShopExportSales)"),
        ]
        for rel, text, message in cases:
            with self.subTest(rel):
                rc, err = self.check({rel: text})
                self.assertEqual(rc, 1)
                self.assertIn(message, err)


    def test_a_listed_ui_file_or_folder_may_still_call_the_service(self):
        call = "co_await apiCall(client->appPosSale(id));\n"
        files = {"features/sales/ui/sale_screen.cpp": call, "features/pos/ui/gate.cpp": call,
                 "features/pos/ui/gate_dialog.cpp": call, "features/inbox/ui/inbox_screen.cpp": call}
        rc, err = self.check(files, allowed=["features/sales/ui/sale_screen.cpp", "features/pos/ui/"])
        self.assertEqual(rc, 1)
        self.assertIn("features/inbox/ui/inbox_screen.cpp:1:", err)
        # A listed file is not a folder: its name as a prefix lets nothing else through.
        self.assertNotIn("sale_screen.cpp", err)
        self.assertNotIn("features/pos/ui/", err)
        rc, err = self.check(files, allowed=["features/sales/ui/sale_screen", "features/pos/ui/", "features/inbox/ui/"])
        self.assertIn("features/sales/ui/sale_screen.cpp:1:", err)

    def test_a_class_name_defined_twice_in_one_namespace_fails(self):
        # Two areas' structs of one name: the program links both, and one's inline destructor or
        # operator == runs on the other's objects.
        till = "namespace ivrelt {\n\nstruct DayRange {\n  QDate earliest;\n  QDate latest;\n};\n\n}  // namespace ivrelt\n"
        fmt = "namespace ivrelt {\nstruct DayRange {\n  QDate first;\n};\n}  // namespace ivrelt\n"
        rc, err = self.check({"features/pos/model/days.h": till, "core/format/day_range.h": fmt})
        self.assertEqual(rc, 1)
        self.assertIn("features/pos/model/days.h:3: error: class ivrelt::DayRange is also defined in "
                      "core/format/day_range.h:2", err)
        # Not a clash: other namespaces, an anonymous namespace, a forward declaration, a nested
        # class defined out of line, and a class's header and source.
        rc, err = self.check({
            "core/format/day_range.h": fmt,
            "core/db/table.h": "namespace ivrelt::db {\nstruct DayRange {\n};\n}  // namespace ivrelt::db\n",
            "features/pos/model/a.cpp": "namespace ivrelt {\nnamespace {\nstruct DayRange {\n};\n}  // namespace\n"
                                        "class DayRange;\nstruct DayRange::Part {\n};\n}  // namespace ivrelt\n",
            "features/pos/model/store.h": "namespace ivrelt {\nclass Store : public QObject {\n};\n}  // namespace ivrelt\n",
            "features/pos/model/store.cpp": "namespace ivrelt {\nstruct Store::Slot {\n};\n}  // namespace ivrelt\n",
        })
        self.assertEqual((rc, err), (0, ""))


if __name__ == "__main__":
    unittest.main()
