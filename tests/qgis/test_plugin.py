#!/usr/bin/python3
"""The QGIS plugin sdts_import as a user gets it: build/sdts_import.zip installed with QGIS's own
"Install from ZIP" code into a private plugin folder, enabled in a private QGIS profile, and
its algorithms run headless by qgis_process (and, for cancelling and the loaded layer, inside
a QGIS application in this process). What the algorithms write is compared with what the
program writes itself, through GDAL's Python bindings.

    test_plugin.py --build-dir BUILD CASE...     CASE: a test class below, e.g. ImportTest

Exits 77 (skipped) when QGIS is missing, naming what is missing, except under CI=true, where
that is a failure; the real transfer and the program's mosaic and preview follow the same
rule.
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tarfile
import tempfile
import threading
import unittest

QGIS_PROCESS = '/usr/bin/qgis_process.bin'
QGIS_PYTHON = '/usr/share/qgis/python'
SKIPPED = 77
IN_CI = os.environ.get('CI') == 'true'
REAL_DEFAULT = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                            '../../../shared/data/sdts/8821')
REAL_TITLE = 'OREGON BASIN, WY-24000'

BUILD = None  # set by main()


def skip_or_fail(reason):
    """Skips the test, or fails it under CI=true, where nothing may be missing."""
    if IN_CI:
        raise AssertionError(reason + ' (CI=true: nothing may be missing)')
    raise unittest.SkipTest(reason)


def qgis_missing():
    """Why QGIS cannot run the tests here, or None."""
    if not os.access(QGIS_PROCESS, os.X_OK):
        return '{} not found'.format(QGIS_PROCESS)
    try:
        import qgis.core  # noqa: F401
        from osgeo import gdal  # noqa: F401
    except ImportError as e:
        return 'python3-qgis or python3-gdal missing ({})'.format(e)
    return None


def real_transfer():
    directory = os.environ.get('SDTS_REAL_DATA_DIR') or REAL_DEFAULT
    if not os.path.isfile(os.path.join(directory, '8821CEL0.DDF')):
        skip_or_fail('real transfer not found at {} (set SDTS_REAL_DATA_DIR to run this '
                     'test)'.format(directory))
    return os.path.abspath(directory)


def program():
    return os.path.join(BUILD, 'bin', 'sdts-import')


def run_program(*arguments):
    return subprocess.run([program()] + list(arguments), capture_output=True, text=True,
                          stdin=subprocess.DEVNULL)


def program_error(*arguments):
    """The error line's text of a run of the program that fails."""
    done = run_program(*arguments)
    assert done.returncode == 1, done
    last = done.stderr.strip().splitlines()[-1]
    assert last.startswith('sdts-import: error: '), last
    return last[len('sdts-import: error: '):]


def require_mosaic():
    if run_program('mosaic', '--help').returncode != 0:
        skip_or_fail('sdts-import has no mosaic command yet (sdts-import mosaic --help fails)')


def require_preview():
    if '--preview' not in run_program('import', '--help').stdout:
        skip_or_fail('sdts-import import has no --preview option yet')


def make_quad(directory, prefix, size):
    """A writer-made transfer in directory (the program's demo command)."""
    done = run_program('demo', directory, '--prefix', prefix, '--size', size)
    assert done.returncode == 0, done


class Qgis:
    """The plugin installed from its zip into a private plugin folder and enabled in a private
    profile, once for the process; removed at exit."""

    root = None
    env = None

    @classmethod
    def install(cls):
        if cls.root is not None:
            return
        cls.root = tempfile.mkdtemp(prefix='sdts-qgis-')
        plugins = os.path.join(cls.root, 'plugins')
        sys.path.insert(0, QGIS_PYTHON)
        from pyplugin_installer.unzip import unzip  # what "Install from ZIP" runs
        unzip(os.path.join(BUILD, 'sdts_import.zip'), plugins)
        # QGIS's own temporary files (Qt's qt_temp-*) go with the rest of the run.
        cls.env = dict(os.environ, QT_QPA_PLATFORM='offscreen', QGIS_PLUGINPATH=plugins,
                       QGIS_CUSTOM_CONFIG_PATH=os.path.join(cls.root, 'profile'),
                       XDG_RUNTIME_DIR=os.path.join(cls.root, 'runtime'),
                       TMPDIR=os.path.join(cls.root, 'tmp'))
        os.makedirs(cls.env['XDG_RUNTIME_DIR'], mode=0o700)
        os.makedirs(cls.env['TMPDIR'], mode=0o700)
        done = subprocess.run([QGIS_PROCESS, 'plugins', 'enable', 'sdts_import'],
                              capture_output=True, text=True, env=cls.env,
                              stdin=subprocess.DEVNULL)
        assert done.returncode == 0, done

    @classmethod
    def remove(cls):
        if cls.root is not None:
            shutil.rmtree(cls.root, ignore_errors=True)

    @classmethod
    def run(cls, algorithm, **parameters):
        """Runs algorithm through qgis_process --json; gives (exit status, results or None,
        standard error). A list value gives the parameter once for each item."""
        cls.install()
        arguments = []
        for name, value in parameters.items():
            for item in value if isinstance(value, list) else [value]:
                arguments.append('{}={}'.format(name, item))
        done = subprocess.run([QGIS_PROCESS, '--json', 'run', 'sdts:' + algorithm, '--'] +
                              arguments, capture_output=True, text=True, env=cls.env,
                              stdin=subprocess.DEVNULL)
        results = json.loads(done.stdout)['results'] if done.returncode == 0 else None
        return done.returncode, results, done.stderr


class TempDirTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix='sdts-qgis-test-')
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def path(self, *parts):
        return os.path.join(self.tmp, *parts)

    def assertSameRaster(self, actual, expected):
        """The same cells, size, georeferencing, system, no-data and metadata."""
        from osgeo import gdal, osr
        a = gdal.Open(actual)
        e = gdal.Open(expected)
        self.assertIsNotNone(a, actual)
        self.assertEqual((a.RasterXSize, a.RasterYSize), (e.RasterXSize, e.RasterYSize))
        self.assertEqual(a.GetGeoTransform(), e.GetGeoTransform())
        sa = osr.SpatialReference(wkt=a.GetProjection())
        self.assertTrue(sa.IsSame(osr.SpatialReference(wkt=e.GetProjection())),
                        a.GetProjection())
        self.assertEqual(a.GetMetadata(), e.GetMetadata())
        ba, be = a.GetRasterBand(1), e.GetRasterBand(1)
        self.assertEqual(ba.GetNoDataValue(), be.GetNoDataValue())
        self.assertEqual(ba.GetMetadata(), be.GetMetadata())
        self.assertEqual(ba.GetUnitType(), be.GetUnitType())
        self.assertTrue((ba.ReadAsArray() == be.ReadAsArray()).all(), 'cells differ')


class ImportTest(TempDirTest):
    """The import of the real quad, in its own system and reprojected, is the program's own."""

    def test_import_is_the_programs(self):
        source = real_transfer()
        cases = [
            ('own system', {}, []),
            ('EPSG code, cubic', {'T_SRS': 'EPSG:4326', 'RESAMPLING': 2},
             ['--t-srs', 'EPSG:4326', '--resampling', 'cubic']),
            # A system without an EPSG code reaches the program as WKT.
            ('no EPSG code, nearest',
             {'T_SRS': 'PROJ4:+proj=aea +lat_1=29.5 +lat_2=45.5 +lat_0=23 +lon_0=-96 '
                       '+datum=NAD83 +units=m +no_defs', 'RESAMPLING': 0},
             ['--t-srs', '+proj=aea +lat_1=29.5 +lat_2=45.5 +lat_0=23 +lon_0=-96 '
                         '+datum=NAD83 +units=m +no_defs', '--resampling', 'nearest']),
            ('US survey feet on NAVD 1988', {'UNIT': 2, 'VERTICAL_DATUM': 1},
             ['--unit', 'ft', '--vertical-datum', 'NAVD88']),
            # A datum PROJ knows no shift to: the ballpark, allowed.
            ('ballpark allowed',
             {'T_SRS': 'PROJ4:+proj=longlat +ellps=clrk80 +no_defs', 'ALLOW_BALLPARK': 1},
             ['--t-srs', '+proj=longlat +ellps=clrk80 +no_defs', '--resampling', 'bilinear',
              '--allow-ballpark']),
        ]
        for n, (name, parameters, arguments) in enumerate(cases):
            with self.subTest(name):
                ours = self.path('qgis{}.tif'.format(n))
                theirs = self.path('program{}.tif'.format(n))
                status, results, err = Qgis.run('importsdtsdem', INPUT=source, OUTPUT=ours,
                                                **parameters)
                self.assertEqual(status, 0, err)
                self.assertEqual(results['OUTPUT'], ours)
                self.assertEqual(results['TITLE'], REAL_TITLE)
                done = run_program('import', source, theirs, '--quiet', *arguments)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertSameRaster(ours, theirs)


class BatchTest(TempDirTest):
    """Three writer-made quads and a broken transfer: the three are imported and listed, the
    broken one reported with the program's reason; a second run skips the three."""

    def test_batch(self):
        sizes = {'QA': '60x50', 'QB': '70x40', 'QC': '50x80'}
        for prefix, size in sizes.items():
            make_quad(self.path('in', prefix.lower()), prefix, size)
        make_quad(self.path('in', 'broken'), 'QBAD', '30x30')
        os.remove(self.path('in', 'broken', 'QBADCEL0.DDF'))
        out = self.path('out')
        expected = sorted(os.path.join(out, p + '.tif') for p in sizes)

        status, results, err = Qgis.run('batchimportsdtsdems', INPUT=self.path('in'),
                                        OUTPUT_FOLDER=out, SKIP_EXISTING=0)
        self.assertEqual(status, 0, err)
        self.assertEqual(sorted(results['OUTPUTS']), expected)
        self.assertEqual((results['IMPORTED'], results['SKIPPED'], results['FAILED']), (3, 0, 1))
        reason = program_error('import', self.path('in', 'broken'), self.path('x.tif'))
        self.assertIn(reason, results['FAILURES'])
        for prefix, size in sizes.items():
            done = run_program('import', self.path('in', prefix.lower()),
                               self.path(prefix + '.tif'), '--quiet')
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertSameRaster(os.path.join(out, prefix + '.tif'), self.path(prefix + '.tif'))

        # Skipped again, with the previews the kept GeoTIFFs lack made.
        stamps = {p: os.stat(p).st_mtime_ns for p in expected}
        status, results, err = Qgis.run('batchimportsdtsdems', INPUT=self.path('in'),
                                        OUTPUT_FOLDER=out, SKIP_EXISTING=1, PREVIEWS=1)
        self.assertEqual(status, 0, err)
        self.assertEqual((results['IMPORTED'], results['SKIPPED'], results['FAILED']), (0, 3, 1))
        self.assertEqual(sorted(results['OUTPUTS']), expected)
        self.assertEqual({p: os.stat(p).st_mtime_ns for p in expected}, stamps)
        for prefix in sizes:
            self.assertTrue(os.path.isfile(os.path.join(out, prefix + '.png')), prefix)


class InfoTest(TempDirTest):
    """The information algorithm's outputs are what info --json gives."""

    def test_outputs_are_info_json(self):
        source = os.path.join(real_transfer(), '8821XREF.DDF')
        status, results, err = Qgis.run('sdtstransferinformation', INPUT=source, CHECK=1)
        self.assertEqual(status, 0, err)
        done = run_program('info', source, '--json', '--check')
        self.assertEqual(done.returncode, 0, done.stderr)
        info = json.loads(done.stdout)
        self.assertEqual(json.loads(results['JSON']), info)
        expected = {
            'TITLE': REAL_TITLE, 'WIDTH': 343, 'HEIGHT': 471, 'WEST': 659010, 'NORTH': 4929360,
            'CELL_SIZE_X': 30, 'CRS_NAME': info['coordinateSystem']['name'], 'UTM_ZONE': 12,
            'MAPINFO': info['coordinateSystem']['mapInfo'], 'ELEVATION_MIN': 1520,
            'ELEVATION_MAX': 1826, 'VOID_VALUES': '-32767, -32766', 'CELL_FORMAT': 'BI16',
            'MAP_DATE': info['mapDate'], 'DATASET_ID': info['datasetId'], 'PREFIX': '8821',
            'MODULES': ', '.join(info['modules']),
            'DEM_LEVEL': '1', 'VERTICAL_RMSE': 1, 'VERTICAL_DATUM_SHIFT': 1.09,
            'EDGE_MATCH': 'West 1, North 3, East 3, South 3',
        }
        self.assertEqual({k: results[k] for k in expected}, expected)


class FailureTest(TempDirTest):
    """A failing input fails the algorithm with the program's own message, leaving nothing."""

    def test_program_message_is_the_error(self):
        make_quad(self.path('nocells'), 'NOCL', '30x30')
        os.remove(self.path('nocells', 'NOCLCEL0.DDF'))
        make_quad(self.path('noheader'), 'NOHD', '30x30')
        os.remove(self.path('noheader', 'NOHDLDEF.DDF'))
        with open(self.path('empty.tar.gz'), 'wb'):
            pass
        out = self.path('out')
        os.mkdir(out)
        cases = [
            ('missing file', 'importsdtsdem', self.path('none', 'XXXXCEL0.DDF')),
            ('missing cell module', 'importsdtsdem', self.path('nocells')),
            ('empty archive', 'importsdtsdem', self.path('empty.tar.gz')),
            ('missing header module', 'sdtstransferinformation', self.path('noheader')),
        ]
        for name, algorithm, source in cases:
            with self.subTest(name):
                if algorithm == 'importsdtsdem':
                    message = program_error('import', source, self.path('program.tif'))
                    status, _, err = Qgis.run(algorithm, INPUT=source,
                                              OUTPUT=os.path.join(out, 'out.tif'))
                else:
                    message = program_error('info', source)
                    status, _, err = Qgis.run(algorithm, INPUT=source)
                self.assertNotEqual(status, 0)
                self.assertIn(message, err)
                self.assertEqual(os.listdir(out), [])


class MosaicTest(TempDirTest):
    """The mosaic of three writer-made quads is the program's own, with the resampling and the
    cell size chosen too."""

    def test_mosaic_is_the_programs(self):
        require_mosaic()
        inputs = []
        for prefix, size in (('MA', '60x50'), ('MB', '70x40'), ('MC', '50x80')):
            make_quad(self.path(prefix), prefix, size)
            inputs.append(self.path(prefix, prefix + 'CEL0.DDF'))
        cases = [
            ('target', {}, []),
            ('nearest, 45 m', {'RESAMPLING': 0, 'RESOLUTION': 45},
             ['--resampling', 'nearest', '--resolution', '45.0']),
        ]
        for n, (name, parameters, arguments) in enumerate(cases):
            with self.subTest(name):
                ours = self.path('qgis{}.tif'.format(n))
                status, results, err = Qgis.run('mosaicsdtsdems', INPUTS=inputs,
                                                T_SRS='EPSG:26913', OUTPUT=ours, **parameters)
                self.assertEqual(status, 0, err)
                self.assertEqual(results['OUTPUT'], ours)
                theirs = self.path('program{}.tif'.format(n))
                done = run_program('mosaic', *inputs, '--out', theirs, '--t-srs', 'EPSG:26913',
                                   '--quiet', *arguments)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertSameRaster(ours, theirs)
        # In US survey feet.
        status, _, err = Qgis.run('mosaicsdtsdems', INPUTS=inputs, UNIT=1,
                                  OUTPUT=self.path('qgis-ft.tif'))
        self.assertEqual(status, 0, err)
        done = run_program('mosaic', *inputs, '--out', self.path('program-ft.tif'), '--unit',
                           'ft', '--quiet')
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertSameRaster(self.path('qgis-ft.tif'), self.path('program-ft.tif'))


class PreviewTest(TempDirTest):
    """Preview on writes the program's PNG beside the GeoTIFF and names it in the outputs."""

    def test_preview_beside_the_output(self):
        require_preview()
        make_quad(self.path('quad'), 'PREV', '60x50')
        ours = self.path('out', 'quad.tif')
        status, results, err = Qgis.run('importsdtsdem', INPUT=self.path('quad'), PREVIEW=1,
                                        OUTPUT=ours)
        self.assertEqual(status, 0, err)
        self.assertEqual(results['PREVIEW_FILE'], self.path('out', 'quad.png'))
        with open(results['PREVIEW_FILE'], 'rb') as png:
            self.assertEqual(png.read(8), b'\x89PNG\r\n\x1a\n')


class InProcessTest(TempDirTest):
    """The provider inside a QGIS application: the imported quad opens in the project named by
    its title; a cancel from another thread during a large import stops the program, and
    nothing is left at the destination nor in the temporary directory."""

    app = None

    @classmethod
    def setUpClass(cls):
        Qgis.install()
        os.environ.update(Qgis.env)
        sys.path[:0] = [os.path.join(QGIS_PYTHON, 'plugins'), os.environ['QGIS_PLUGINPATH']]
        from qgis.core import QgsApplication
        import qgis.utils
        QgsApplication.setPrefixPath('/usr', True)
        cls.app = QgsApplication([], False)
        cls.app.initQgis()
        from processing.core.Processing import Processing
        Processing.initialize()
        qgis.utils.plugin_paths.insert(0, os.environ['QGIS_PLUGINPATH'])
        assert qgis.utils.loadPlugin('sdts_import')
        assert qgis.utils.startProcessingPlugin('sdts_import')

    def test_result_opens_named_by_title(self):
        import processing
        from qgis.core import QgsProject
        source = real_transfer()
        results = processing.runAndLoadResults(
            'sdts:importsdtsdem', {'INPUT': source, 'OUTPUT': self.path('quad.tif')})
        self.assertEqual(results['TITLE'], REAL_TITLE)
        layers = QgsProject.instance().mapLayersByName(REAL_TITLE)
        self.assertEqual(len(layers), 1)
        layer = layers[0]
        self.assertTrue(layer.isValid())
        self.assertEqual(layer.crs().authid(), 'EPSG:26712')
        self.assertEqual((layer.width(), layer.height()), (343, 471))
        self.assertEqual(os.path.normpath(layer.source()), self.path('quad.tif'))

    def test_cancel_stops_and_leaves_nothing(self):
        import processing
        from qgis.core import QgsProcessingException, QgsProcessingFeedback
        # Large enough to be under way when the cancel comes: a 4000 x 4000 quad in an archive
        # (unpacked into the temporary directory), reprojected.
        make_quad(self.path('big'), 'BIG1', '4000x4000')
        archive = self.path('big.tar')
        with tarfile.open(archive, 'w') as tar:
            tar.add(self.path('big'), arcname='big')
        shutil.rmtree(self.path('big'))
        out = self.path('out')
        temporary = self.path('tmp')
        os.mkdir(out)
        os.mkdir(temporary)

        feedback = QgsProcessingFeedback()
        under_way = threading.Event()
        percents = []

        def progressed(percent):
            percents.append(percent)
            under_way.set()

        feedback.progressChanged.connect(progressed)
        canceller = threading.Thread(
            target=lambda: under_way.wait(300) and feedback.cancel(), daemon=True)
        canceller.start()
        os.environ['TMPDIR'] = temporary
        # As when QGIS runs as a background job of a shell: a program started with SIGINT
        # ignored would keep it ignored.
        interrupt = signal.signal(signal.SIGINT, signal.SIG_IGN)
        try:
            with self.assertRaises(QgsProcessingException) as raised:
                processing.run('sdts:importsdtsdem',
                               {'INPUT': archive, 'T_SRS': 'EPSG:4326',
                                'OUTPUT': os.path.join(out, 'big.tif')}, feedback=feedback)
        finally:
            signal.signal(signal.SIGINT, interrupt)
            del os.environ['TMPDIR']
        canceller.join(10)
        self.assertTrue(feedback.isCanceled())
        self.assertTrue(percents, 'no progress reached the feedback')
        self.assertIn('interrupted', str(raised.exception))
        self.assertEqual(os.listdir(out), [])
        self.assertEqual(os.listdir(temporary), [])


def main():
    global BUILD
    parser = argparse.ArgumentParser()
    parser.add_argument('--build-dir', required=True)
    parser.add_argument('cases', nargs='+')
    args = parser.parse_args()
    BUILD = os.path.abspath(args.build_dir)

    missing = qgis_missing()
    if missing:
        print('QGIS tests: {}; install QGIS with SDTS_WITH_QGIS=1 scripts/setup'.format(missing))
        sys.exit(1 if IN_CI else SKIPPED)

    suite = unittest.TestSuite(
        unittest.defaultTestLoader.loadTestsFromTestCase(globals()[c]) for c in args.cases)
    try:
        result = unittest.TextTestRunner(verbosity=2).run(suite)
    finally:
        Qgis.remove()
    if not result.wasSuccessful():
        sys.exit(1)
    if result.testsRun and len(result.skipped) == result.testsRun:
        sys.exit(SKIPPED)


if __name__ == '__main__':
    main()
