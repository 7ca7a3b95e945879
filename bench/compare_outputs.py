"""The output checks of bench/compare.sh, on GDAL's Python bindings.

  compare_outputs.py level OURS.tif GDAL-1.tif ... GDAL-12.tif
      the first GDAL LEVEL (the number of the file in the list) whose tiles are all
      byte-identical to ours, or 0, then the tile data of ours and of each file, in bytes
  compare_outputs.py check PAIRS
      compares the outputs listed as "OURS GDAL" lines in PAIRS and prints one tab-separated
      line: our bytes, GDAL's bytes, 1 when the tile data of the two sides are within 0.5 %
      (0 otherwise), and the text for the table
"""
import os
import sys

import numpy as np
from osgeo import gdal

gdal.UseExceptions()

# The largest difference in tile data at which two outputs count as equally compressed.
EQUAL_BYTES = 0.005
VOID = -99999


def levels(band):
    """The full-resolution band and its overviews."""
    return [band] + [band.GetOverview(i) for i in range(band.GetOverviewCount())]


def tile_extents(band):
    """(offset, size) of every tile, full resolution first, then each overview."""
    out = []
    for b in levels(band):
        bx, by = b.GetBlockSize()
        for ty in range((b.YSize + by - 1) // by):
            for tx in range((b.XSize + bx - 1) // bx):
                offset, size = (int(b.GetMetadataItem(f"BLOCK_{key}_{tx}_{ty}", "TIFF") or 0)
                                for key in ("OFFSET", "SIZE"))
                out.append((offset, size))
    return out


def tiles(path):
    ds = gdal.Open(path)
    with open(path, "rb") as f:
        data = f.read()
    return [data[o:o + n] for o, n in tile_extents(ds.GetRasterBand(1))]


def matching_level(ours_path, gdal_paths):
    ours = tiles(ours_path)
    found = 0
    sizes = [sum(map(len, ours))]
    for number, path in enumerate(gdal_paths, 1):
        theirs = tiles(path)
        sizes.append(sum(map(len, theirs)))
        if not found and len(theirs) == len(ours) and all(a == b for a, b in zip(ours, theirs)):
            found = number
    print(found, *sizes)


def cells_differ(a, b):
    """None when two levels hold the same cells (by GDAL's checksum), else (worst, text)."""
    if a.Checksum() == b.Checksum():
        return None
    x, y = a.ReadAsArray(), b.ReadAsArray()
    vx, vy = x != VOID, y != VOID
    both = vx & vy
    delta = np.abs(x[both].astype(np.float64) - y[both])
    worst = float(delta.max()) if delta.size else 0.0
    share = 100.0 * np.count_nonzero(delta) / max(1, delta.size)
    one_side = int((vx != vy).sum())
    return (worst, f"differ by up to {worst:.3g} in {share:.0f} % of cells"
            + (f", {one_side} void on one side only" if one_side else ""))


def compare(a_path, b_path, found):
    """Adds what differs between one pair of outputs to found: kind -> [(weight, text)]."""
    A, B = gdal.Open(a_path), gdal.Open(b_path)

    def note(kind, text, weight=0.0):
        found.setdefault(kind, []).append((weight, text))

    if (A.RasterXSize, A.RasterYSize) != (B.RasterXSize, B.RasterYSize):
        note("size", f"size {A.RasterXSize} x {A.RasterYSize} against "
             f"{B.RasterXSize} x {B.RasterYSize}")
        return
    ga, gb = A.GetGeoTransform(), B.GetGeoTransform()
    if any(abs(x - y) > 1e-9 * max(1.0, abs(x)) for x, y in zip(ga, gb)):
        note("georeferencing", "georeferencing differs")
    # Ours carries the heights' vertical system too, which GDAL's raw input cannot know:
    # the horizontal parts are compared.
    sa, sb = A.GetSpatialRef().Clone(), B.GetSpatialRef().Clone()
    for s in (sa, sb):
        if s.IsCompound():
            s.StripVertical()
    if not sa.IsSame(sb):
        note("system", "coordinate system differs")
    ba, bb = A.GetRasterBand(1), B.GetRasterBand(1)
    if ba.GetNoDataValue() != bb.GetNoDataValue():
        note("no-data", f"no-data {ba.GetNoDataValue()} against {bb.GetNoDataValue()}")
    differ = cells_differ(ba, bb)
    if differ:
        note("cells", f"cells {differ[1]}", differ[0])
    la, lb = levels(ba)[1:], levels(bb)[1:]
    if len(la) != len(lb):
        note("overview count", f"{len(la)} overviews against {len(lb)}")
    # The first level that differs; the levels below it follow from it.
    for i, (oa, ob) in enumerate(zip(la, lb), 1):
        if (oa.XSize, oa.YSize) != (ob.XSize, ob.YSize):
            note("overview sizes", f"overview {i} is {oa.XSize} x {oa.YSize} against "
                 f"{ob.XSize} x {ob.YSize}")
            break
        differ = cells_differ(oa, ob)
        if differ:
            note("overview cells", f"overview {i} cells {differ[1]}", differ[0])
            break


def check(pairs_path):
    with open(pairs_path) as f:
        pairs = [line.split() for line in f if line.strip()]
    files = [0, 0]
    data = [0, 0]
    found = {}
    for a, b in pairs:
        for side, path in enumerate((a, b)):
            files[side] += os.path.getsize(path)
            ds = gdal.Open(path)
            data[side] += sum(n for _, n in tile_extents(ds.GetRasterBand(1)))
        compare(a, b, found)
    difference = (data[0] - data[1]) / data[1]
    equal = abs(difference) <= EQUAL_BYTES
    parts = [f"tile data {100 * difference:+.2f} %"
             + ("" if equal else f", NOT EQUAL BYTES (more than {100 * EQUAL_BYTES:g} %)")]
    if not found:
        parts.append("same cells and overviews")
    for notes in found.values():
        # The worst where there is a measure, else the first.
        text = max(notes, key=lambda n: n[0])[1]
        parts.append(text + (f" ({len(notes)} of {len(pairs)} pairs)" if len(pairs) > 1 else ""))
    if len(pairs) > 1 and not found:
        parts[-1] += f" ({len(pairs)} pairs)"
    print(files[0], files[1], int(equal), "; ".join(parts), sep="\t")


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "level":
        matching_level(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) == 3 and sys.argv[1] == "check":
        check(sys.argv[2])
    else:
        sys.exit(__doc__)
