#!/usr/bin/python3
"""The QGIS plugin sdts_import as a user gets it: build/sdts_import.zip installed with QGIS's own
"Install from ZIP" code into a private plugin folder, enabled in a private QGIS profile, and
its algorithms run headless by qgis_process (and, for cancelling and the loaded layer, inside
a QGIS application in this process). What the algorithms write is compared with what the
program writes itself, through GDAL's Python bindings.

    test_plugin.py --build-dir BUILD CASE...     CASE: a test class below, e.g. ImportTest
    test_plugin.py --build-dir BUILD --installed ROOT InstalledTest

With --installed, the plugin is the one the Debian package sdts-import puts under
ROOT/usr/share/qgis/python/plugins (an unpacked copy, tests/install), and ROOT/usr/bin comes
first on PATH.

Exits 77 (skipped) when QGIS is missing, naming what is missing, except under CI=true, where
that is a failure; the real transfer and the program's mosaic and preview follow the same
rule.
"""

import argparse
import json
import os
import re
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
INSTALLED = None  # the root the packages were unpacked into (--installed), or None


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
    """The plugin installed from its zip into a private plugin folder (or the packaged one,
    with --installed) and enabled in a private profile, once for the process; removed at
    exit."""

    root = None
    env = None
    plugins = None
    log = None  # the log of the last run: {'info': [the command line, ...], ...}

    @classmethod
    def install(cls):
        if cls.root is not None:
            return
        cls.root = tempfile.mkdtemp(prefix='sdts-qgis-')
        sys.path.insert(0, QGIS_PYTHON)
        path = os.environ.get('PATH', '')
        if INSTALLED:
            cls.plugins = os.path.join(INSTALLED, 'usr', 'share', 'qgis', 'python', 'plugins')
            path = os.path.join(INSTALLED, 'usr', 'bin') + os.pathsep + path
        else:
            cls.plugins = os.path.join(cls.root, 'plugins')
            from pyplugin_installer.unzip import unzip  # what "Install from ZIP" runs
            unzip(os.path.join(BUILD, 'sdts_import.zip'), cls.plugins)
        # QGIS's own temporary files (Qt's qt_temp-*) go with the rest of the run.
        cls.env = dict(os.environ, QT_QPA_PLATFORM='offscreen', QGIS_PLUGINPATH=cls.plugins,
                       QGIS_CUSTOM_CONFIG_PATH=os.path.join(cls.root, 'profile'),
                       XDG_RUNTIME_DIR=os.path.join(cls.root, 'runtime'), PATH=path,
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
        output = json.loads(done.stdout) if done.returncode == 0 else {}
        cls.log = output.get('log')
        return done.returncode, output.get('results'), done.stderr

    @classmethod
    def help(cls, algorithm):
        """qgis_process's description of algorithm: its parameters with their labels, enum
        options and defaults."""
        cls.install()
        done = subprocess.run([QGIS_PROCESS, '--json', 'help', 'sdts:' + algorithm],
                              capture_output=True, text=True, env=cls.env,
                              stdin=subprocess.DEVNULL)
        assert done.returncode == 0, done
        return json.loads(done.stdout)

    @classmethod
    def plugin_module(cls, name):
        """A module of the installed plugin, imported here (QGIS's Python, no application)."""
        cls.install()
        if cls.plugins not in sys.path:
            sys.path.insert(0, cls.plugins)
        import importlib
        return importlib.import_module('sdts_import.' + name)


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
            # The level reaches the program (the file records it as DEFLATE_LEVEL).
            ('DEFLATE level 9', {'LEVEL': 9}, ['--level', '9']),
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
        status, _, err = Qgis.run('mosaicsdtsdems', INPUTS=inputs, UNIT=2,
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


# Each algorithm's command, and the parameter that gives each of the command's options.
OFFERED = {
    'importsdtsdem': ('import', {
        '--t-srs': 'T_SRS', '--resampling': 'RESAMPLING', '--resolution': 'RESOLUTION',
        '--allow-ballpark': 'ALLOW_BALLPARK', '--unit': 'UNIT',
        '--vertical-datum': 'VERTICAL_DATUM', '--level': 'LEVEL', '--preview': 'PREVIEW'}),
    'batchimportsdtsdems': ('batch', {
        '--out': 'OUTPUT_FOLDER', '--t-srs': 'T_SRS', '--resampling': 'RESAMPLING',
        '--resolution': 'RESOLUTION', '--allow-ballpark': 'ALLOW_BALLPARK', '--unit': 'UNIT',
        '--vertical-datum': 'VERTICAL_DATUM', '--level': 'LEVEL',
        '--skip-existing': 'SKIP_EXISTING', '--overwrite': 'SKIP_EXISTING', '--previews': 'PREVIEWS'}),
    'mosaicsdtsdems': ('mosaic', {
        '--out': 'OUTPUT', '--t-srs': 'T_SRS', '--resampling': 'RESAMPLING',
        '--resolution': 'RESOLUTION', '--allow-ballpark': 'ALLOW_BALLPARK', '--unit': 'UNIT',
        '--vertical-datum': 'VERTICAL_DATUM', '--level': 'LEVEL', '--skip-broken': 'SKIP_BROKEN',
        '--preview': 'PREVIEW'}),
    'sdtstransferinformation': ('info', {'--check': 'CHECK'}),
}
# The options no parameter gives, and why.
NOT_OFFERED = {
    '--help': 'not a run',
    '--progress': 'always json, which drives the feedback',
    '--quiet': 'the feedback shows the progress',
    '--verbose': 'always given: what the layers below reported goes to the log',
    '--overwrite': 'always given to import and mosaic: QGIS asks before replacing an output',
    '--force-name': 'QGIS names the outputs .tif, the provider\'s one raster extension',
    '--jobs': 'the program\'s default, as many as there are cores',
    '--json': 'always given to info: its outputs are read from the JSON',
}


# An option as CLI11's help lists it: "  -o,--out DIR", "  --unit UNIT:{m,ft}",
# "  --resolution X [Y]:POSITIVE".
HELP_OPTION = re.compile(r'^ +(?:-[a-z],)?(--[a-z-]+)(?: [A-Z]+(?: \[[A-Z]\])?)?(?::\{([^}]*)\})?')


def program_options(command):
    """The options of a command as its --help lists them, with the choices of those that
    take one of a list ({} for the others)."""
    done = run_program(command, '--help')
    assert done.returncode == 0, done
    options = {}
    for line in done.stdout.splitlines():
        match = HELP_OPTION.match(line)
        if match:
            options[match.group(1)] = match.group(2).split(',') if match.group(2) else []
    return options


class ParityTest(unittest.TestCase):
    """Every option of the program's commands is a parameter of its algorithm or left out on
    purpose; the enumerations offer the program's choices, UNIT and VERTICAL_DATUM the same
    numbering and labels in every algorithm."""

    def test_every_option_is_offered_or_left_out(self):
        for algorithm, (command, offered) in OFFERED.items():
            with self.subTest(algorithm):
                options = program_options(command)
                parameters = Qgis.help(algorithm)['parameters']
                self.assertEqual(sorted(set(offered) - set(options)), [],
                                 'offered but not options of ' + command)
                self.assertEqual(sorted(set(options) - set(offered) - set(NOT_OFFERED)), [],
                                 'options of {} that {} neither offers nor leaves out'
                                 .format(command, algorithm))
                self.assertEqual(sorted(set(offered.values()) - set(parameters)), [],
                                 'parameters missing from ' + algorithm)

    def test_enumerations(self):
        algorithms = Qgis.plugin_module('algorithms')
        tables = {'UNIT': ('--unit', algorithms.UNITS),
                  'VERTICAL_DATUM': ('--vertical-datum', algorithms.VERTICAL_DATUMS)}
        for algorithm, (command, offered) in OFFERED.items():
            options = program_options(command)
            parameters = Qgis.help(algorithm)['parameters']
            for name, parameter in parameters.items():
                if 'available_options' not in parameter:
                    continue
                with self.subTest(algorithm=algorithm, parameter=name):
                    option = [o for o, p in offered.items() if p == name]
                    self.assertEqual(len(option), 1)
                    choices = options[option[0]]
                    labels = [parameter['available_options'][str(i)]
                              for i in range(len(parameter['available_options']))]
                    if name in tables:
                        # The first entry gives no option: the program's default.
                        _, table = tables[name]
                        self.assertEqual(labels, [label for _, label in table])
                        self.assertEqual([value for value, _ in table], [''] + choices)
                        self.assertEqual(parameter['default_value'], 0)
                    else:
                        self.assertEqual(labels, choices)
            for name, (option, _) in tables.items():
                if option in options:
                    self.assertIn(name, parameters, algorithm)


class InstalledTest(TempDirTest):
    """The plugin as the Debian package installs it (--installed ROOT): QGIS finds it under
    ROOT's share/qgis/python/plugins, and without a bin/ of its own it runs ROOT's program,
    first on PATH, with the results of the build's."""

    def test_runs_the_program_on_path(self):
        if INSTALLED is None:
            self.skipTest('needs --installed ROOT (tests/install)')
        installed = os.path.join(INSTALLED, 'usr', 'bin', 'sdts-import')
        make_quad(self.path('quad'), 'INST', '60x40')
        status, results, err = Qgis.run('sdtstransferinformation', INPUT=self.path('quad'))
        self.assertEqual(status, 0, err)
        self.assertTrue(Qgis.log['info'][0].startswith(installed + ' info '), Qgis.log)
        done = run_program('info', self.path('quad'), '--json')
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(json.loads(results['JSON']), json.loads(done.stdout))

        ours = self.path('qgis.tif')
        status, results, err = Qgis.run('importsdtsdem', INPUT=self.path('quad'), OUTPUT=ours,
                                        UNIT=2)
        self.assertEqual(status, 0, err)
        self.assertTrue(Qgis.log['info'][0].startswith(installed + ' import '), Qgis.log)
        done = run_program('import', self.path('quad'), self.path('program.tif'), '--unit',
                           'ft', '--quiet')
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertSameRaster(ours, self.path('program.tif'))


class InProcessTest(TempDirTest):
    """The provider inside a QGIS application: the imported quad opens in the project named by
    its title; a failure's detail reaches the feedback's log; a cancel from another thread
    during a large import stops the program, and nothing is left at the destination nor in the
    temporary directory."""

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

    def test_failure_detail_reaches_the_log(self):
        import processing
        from qgis.core import QgsProcessingException, QgsProcessingFeedback
        make_quad(self.path('nocells'), 'NOCL', '30x30')
        os.remove(self.path('nocells', 'NOCLCEL0.DDF'))
        debug = []

        class Feedback(QgsProcessingFeedback):
            def pushDebugInfo(self, info):
                debug.append(info)

        with self.assertRaises(QgsProcessingException):
            processing.run('sdts:importsdtsdem', {'INPUT': self.path('nocells'),
                                                  'OUTPUT': self.path('out.tif')},
                           feedback=Feedback())
        # What the layers below reported, which the program gives with --verbose alone.
        self.assertTrue(any('Can\'t open file' in line for line in debug), debug)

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
    global BUILD, INSTALLED
    parser = argparse.ArgumentParser()
    parser.add_argument('--build-dir', required=True)
    parser.add_argument('--installed', metavar='ROOT')
    parser.add_argument('cases', nargs='+')
    args = parser.parse_args()
    BUILD = os.path.abspath(args.build_dir)
    INSTALLED = os.path.abspath(args.installed) if args.installed else None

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
