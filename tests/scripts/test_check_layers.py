#!/usr/bin/env python3
"""The include check fails on an include that points up, and only then: run
on small trees made for it, and on a copy of the engine's own folders with
one upward include put in."""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"
sys.path.insert(0, str(SCRIPT.parent))
import check_layers as layers  # noqa: E402


def write_tree(root, files):
    for name, includes in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text("".join(f'#include "{header}"\n' for header in includes) + "int x;\n", encoding="utf-8")


def run_script(root):
    return subprocess.run([sys.executable, str(SCRIPT), "--root", str(root)], capture_output=True, text=True)


class CheckLayers(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="check_layers_"))

    def tearDown(self):
        shutil.rmtree(self.root)

    def test_edges_down_and_sideways_pass_one_up_fails(self):
        # (files of the tree, the upward edges expected among the failures)
        down = {
            "core/a.cpp": ["zorv.h", "core/a.h"],
            "units/compute.h": ["core/ringlist.h", "units/unit.h"],
            "ugens/kind.cpp": ["units/compute.h", "data/data.h", "ugens/kind.h"],
            "java/jni.cpp": ["engine/registry.h", "host/host.h", "back/back.h"],
        }
        cases = [
            (down, []),
            ({**down, "ugens/kind.cpp": ["back/back.h"]}, ["ugens/kind.cpp includes back/back.h"]),
            ({**down, "units/planner.cpp": ["ugens/kind.h"]}, ["units/planner.cpp includes ugens/kind.h"]),
            ({**down, "core/callframe.cpp": ["host/host.h"], "data/queues.cpp": ["ugens/sum.h"]},
             ["core/callframe.cpp includes host/host.h", "data/queues.cpp includes ugens/sum.h"]),
        ]
        for files, expected in cases:
            with self.subTest(files=files):
                shutil.rmtree(self.root)
                write_tree(self.root, files)
                failures, _, _ = layers.check(self.root, {})
                self.assertEqual(len(failures), len(expected), failures)
                for failure, edge in zip(sorted(failures), sorted(expected)):
                    self.assertTrue(failure.startswith(edge), failure)
                result = run_script(self.root)
                self.assertEqual(result.returncode, 1 if expected else 0, result.stderr)

    def test_a_known_edge_passes_while_it_is_there_and_fails_once_gone(self):
        edge = ("units/ports.cpp", "back/back.h")
        write_tree(self.root, {"units/ports.cpp": ["back/back.h"]})
        failures, seen, _ = layers.check(self.root, {edge: "a reason"})
        self.assertEqual((failures, seen), ([], 1))
        write_tree(self.root, {"units/ports.cpp": ["units/compute.h"]})
        failures, _, _ = layers.check(self.root, {edge: "a reason"})
        self.assertEqual(failures, ["units/ports.cpp no longer includes back/back.h: remove it from KNOWN"])

    def test_the_engine_with_one_upward_include_put_in_fails(self):
        source = SCRIPT.parent.parent
        for folder in layers.ORDER:
            if (source / folder).is_dir():
                shutil.copytree(source / folder, self.root / folder,
                                ignore=shutil.ignore_patterns("tests", "src", "*.java", "*.class"))
        self.assertEqual(run_script(self.root).returncode, 0)
        header = self.root / "units" / "compute.h"
        header.write_text(header.read_text(encoding="utf-8").replace(
            '#include "units/unit.h"', '#include "units/unit.h"\n#include "back/back.h"', 1), encoding="utf-8")
        result = run_script(self.root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("units/compute.h includes back/back.h: units/ is below back/", result.stderr)


if __name__ == "__main__":
    unittest.main()
