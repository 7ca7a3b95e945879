#!/usr/bin/env python3
"""include_graph.py on small trees: each fault it exists for is found, and a sound tree passes."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_graph  # noqa: E402

ROOMS = ["low", "low/sub", "mid", "high"]


class IncludeGraph(unittest.TestCase):
    def tree(self, files):
        """A tree of files {path: text} in a directory that lasts for the test."""
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        for path, text in files.items():
            full = os.path.join(directory.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)
        return directory.name

    def faults(self, files, outside=("tests",)):
        return include_graph.check(self.tree(files), ROOMS, list(outside))

    def test_includes_down_and_beside_pass(self):
        files = {
            "low/A.h": "#pragma once\n#include <vector>\n#include \"generated.h\"\n",
            "low/A.cpp": '#include "low/A.h"\n',
            "low/sub/B.h": '#include "low/A.h"\n',
            "mid/C.h": '#include "low/sub/B.h"\n#include "D.h"\n',
            "mid/D.h": '#include "low/A.h"\n',
            "high/E.cpp": '#include "mid/C.h"\n#include "tests/common/Helper.h"\n',
            "tests/common/Helper.h": '#include "high/E.cpp"\n',
        }
        self.assertEqual(self.faults(files), [])

    def test_each_fault_is_found_where_it_is(self):
        cases = [
            ("a climbing include",
             {"low/A.cpp": '#include "mid/C.h"\n', "mid/C.h": ""},
             "low/A.cpp:1 includes mid/C.h: climbs from low/ up to mid/"),
            ("a climb into a sub-room listed above its folder",
             {"low/A.h": '\n#include "low/sub/B.h"\n', "low/sub/B.h": ""},
             "low/A.h:2 includes low/sub/B.h: climbs from low/ up to low/sub/"),
            ("two rooms that include each other",
             {"mid/C.cpp": '#include "high/E.h"\n', "high/E.h": '#include "mid/C.h"\n',
              "mid/C.h": ""},
             "mid/ and high/ include each other"),
            ("a loop of files inside a room, a header and its source one file",
             {"mid/C.h": "", "mid/C.cpp": '#include "mid/D.h"\n', "mid/D.h": "",
              "mid/D.cpp": '#include "E.h"\n', "mid/E.h": '#include "mid/C.h"\n'},
             "files include each other in a loop: mid/C, mid/D, mid/E"),
            ("a folder of sources that is no room",
             {"stray/F.cpp": ""},
             "stray/ holds sources but is no room"),
            ("an include of a folder that is no room",
             {"high/E.cpp": '#include "docs/G.h"\n', "docs/G.h": ""},
             "high/E.cpp:1 includes docs/G.h, of no room"),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                found = self.faults(files, outside=("tests", "docs/keep"))
                self.assertTrue(any(expected in fault for fault in found),
                                f"{expected!r} not in {found}")

    def test_the_command_fails_on_a_fault_and_passes_a_sound_tree(self):
        sound = self.tree({"low/A.h": "", "mid/C.h": '#include "low/A.h"\n'})
        climbing = self.tree({"low/A.h": '#include "mid/C.h"\n', "mid/C.h": ""})
        for root, status in ((sound, 0), (climbing, 1)):
            with self.subTest(root=root):
                sys.argv = ["include_graph.py", "--root", root, "--rooms", ";".join(ROOMS)]
                self.assertEqual(include_graph.main(), status)


if __name__ == "__main__":
    unittest.main()
