#!/usr/bin/env python3
"""The include graph of the source tree against the rooms' order (cmake/Rooms.cmake).

Every folder holding C or C++ sources is a room, listed bottom up. The check fails when
  - an include climbs: a room includes a header of a room listed after it;
  - two rooms include each other;
  - inside one room, files include each other in a loop (a file and its header count as one);
  - a folder with sources is no listed room, or an include reaches a folder that is none.
Folders named by --outside (tests, examples) are neither checked nor counted as rooms; an
include that reaches one from a room is left alone (the benchmarks share the tests' helpers).
An include that names no file of the tree (a system or generated header) is not an edge.

  include_graph.py --root DIR --rooms "base;iso8211;..." [--outside tests docs]

Prints one line per fault and exits 1 when there is any.
"""

import argparse
import os
import re
import sys

SOURCE_EXTENSIONS = (".h", ".hpp", ".c", ".cc", ".cpp", ".y", ".l")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def is_outside(folder, outside):
    return any(folder == o or folder.startswith(o + "/") for o in outside)


def source_files(root, outside):
    """Relative path -> folder of every source of the tree, build trees and outside folders
    left out."""
    files = {}
    for current, dirs, names in os.walk(root):
        rel = os.path.relpath(current, root)
        rel = "" if rel == "." else rel
        dirs[:] = sorted(d for d in dirs
                         if not d.startswith(".") and not (not rel and d.startswith("build"))
                         and not is_outside(os.path.join(rel, d) if rel else d, outside))
        for name in names:
            if name.endswith(SOURCE_EXTENSIONS):
                files[os.path.join(rel, name) if rel else name] = rel
    return files


def includes_of(root, path):
    """The quoted includes of one file, resolved to paths relative to root: from the root
    first (how the tree writes them), then beside the file."""
    found = []
    folder = os.path.dirname(path)
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            written = match.group(1)
            for candidate in (written, os.path.join(folder, written)):
                candidate = os.path.normpath(candidate)
                if os.path.isfile(os.path.join(root, candidate)):
                    found.append((number, candidate))
                    break
    return found


def unit_of(path):
    """A file and its header are one unit."""
    return os.path.splitext(path)[0]


def loops(edges):
    """The strongly connected components of more than one node (Tarjan's algorithm)."""
    index = {}
    low = {}
    stack = []
    on_stack = set()
    found = []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(edges.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(max(1000, 10 * len(edges) + 100))
    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


def check(root, rooms, outside):
    """The faults of the tree at root, one text each."""
    faults = []
    order = {room: i for i, room in enumerate(rooms)}
    files = source_files(root, outside)

    for folder in sorted(set(files.values()) - set(order)):
        faults.append(f"{folder or '.'}/ holds sources but is no room of the rooms' order")

    room_edges = {}  # (from, to) -> first include that makes it
    unit_edges = {}
    for path in sorted(files):
        folder = files[path]
        if folder not in order:
            continue
        for number, target in includes_of(root, path):
            to = os.path.dirname(target)
            if to == folder:
                if unit_of(target) != unit_of(path):
                    unit_edges.setdefault(unit_of(path), set()).add(unit_of(target))
                continue
            if is_outside(to, outside):
                continue
            where = f"{path}:{number} includes {target}"
            if to not in order:
                faults.append(f"{where}, of no room of the rooms' order")
                continue
            room_edges.setdefault((folder, to), where)

    for (low, high), where in sorted(room_edges.items()):
        if order[high] > order[low]:
            faults.append(f"{where}: climbs from {low}/ up to {high}/")
    for (low, high), where in sorted(room_edges.items()):
        if order[low] < order[high] and (high, low) in room_edges:
            faults.append(f"{low}/ and {high}/ include each other: {where}; "
                          f"{room_edges[(high, low)]}")
    for component in loops(unit_edges):
        faults.append("files include each other in a loop: " + ", ".join(component))
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--rooms", required=True, help="the rooms bottom up, ';'-separated")
    parser.add_argument("--outside", nargs="*", default=[])
    args = parser.parse_args()
    rooms = [room for room in args.rooms.split(";") if room]
    faults = check(os.path.abspath(args.root), rooms, args.outside)
    for fault in faults:
        print(fault)
    if not faults:
        print(f"{len(rooms)} rooms: every include goes down, no two rooms include each other, "
              "no loop inside a room")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
