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

    def check(self, files, features=("inbox=", "sales=pos", "pos=")):
        root, widgets = self.tree(files)
        args = [sys.executable, SCRIPT, "--root", root, "--widgets-dir", widgets]
        for f in features:
            args += ["--feature", f]
        done = subprocess.run(args, capture_output=True, text=True, timeout=30)
        return done.returncode, done.stderr

    def test_a_tree_in_order_passes(self):
        rc, err = self.check({
            "core/money/decimal.h": "#include <QString>\n#include \"core/time/instant.h\"\n",
            "core/ui/theme.h": "#include <QWidget>\n#include \"core/money/decimal.h\"\n",
            "app/shell/shell.cpp": "#include \"core/ui/theme.h\"\n#include \"app/router/router.h\"\n",
            "features/sales/ui/sale_screen.cpp": "#include <QLabel>\n#include \"features/pos/model/cart.h\"\n"
                                                 "#include \"features/sales/model/sale.h\"\n#include \"app/shell/shell.h\"\n",
            "features/sales/model/sale.h": "#include \"core/money/decimal.h\"\n",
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
        ]
        for rel, text, message in cases:
            with self.subTest(rel):
                rc, err = self.check({rel: text})
                self.assertEqual(rc, 1)
                self.assertIn(message, err)


if __name__ == "__main__":
    unittest.main()
