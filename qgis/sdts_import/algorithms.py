"""The provider's algorithms. Each one runs the sdts-import program (program.py) and turns its
results into the algorithm's outputs; none of them reads a transfer itself."""

import json
import os

from osgeo import gdal
from qgis.core import (
    QgsProcessing,
    QgsProcessingAlgorithm,
    QgsProcessingContext,
    QgsProcessingException,
    QgsProcessingOutputFile,
    QgsProcessingOutputMultipleLayers,
    QgsProcessingOutputNumber,
    QgsProcessingOutputString,
    QgsProcessingParameterBoolean,
    QgsProcessingParameterCrs,
    QgsProcessingParameterDefinition,
    QgsProcessingParameterEnum,
    QgsProcessingParameterFile,
    QgsProcessingParameterFolderDestination,
    QgsProcessingParameterMultipleLayers,
    QgsProcessingParameterNumber,
    QgsProcessingParameterRasterDestination,
)
from qgis.PyQt.QtCore import QCoreApplication
from qgis.PyQt.QtGui import QIcon

from . import program
from .progress import PhaseProgress, TransferProgress

ICON_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'icon.svg')

# The program's --resampling methods, in the order the enum offers them.
RESAMPLING_METHODS = ['nearest', 'bilinear', 'cubic', 'cubicspline', 'lanczos', 'average']
DEFAULT_RESAMPLING = RESAMPLING_METHODS.index('bilinear')

# The program's --unit and --vertical-datum choices, the same enumeration (numbering and
# labels) in every algorithm; the first is the program's default, given by no option.
UNITS = [('', 'Default: the transfer\'s own (metres for a mosaic)'), ('m', 'Metres'),
         ('ft', 'US survey feet')]
VERTICAL_DATUMS = [('', 'Each transfer\'s own'),
                   ('NAVD88', 'NAVD 1988 (NGVD 1929 heights raised by the shift the transfer '
                              'states)')]

TRANSFER_FILTER = ('SDTS transfers (*.DDF *.ddf *.tar.gz *.tgz *.tar *.zip);;'
                   'All files (*)')
HEIGHTS_HELP = (
    'Unit of the heights converts the cells (their statistics and unit too) into metres or US '
    'survey feet (1200/3937 m); NAVD 1988 raises heights on NGVD 1929 by the shift the '
    'transfer states, and refuses a transfer that states none. What was done is written into '
    'the GeoTIFF (UNIT_CONVERSION, VERTICAL_DATUM_SHIFT), whose coordinate system carries '
    'the vertical datum.')
INPUT_HELP = ('A module file of the transfer (any of its .DDF files), a directory holding one '
              'transfer, or a .tar.gz, .tgz, .tar or .zip archive of one, as the USGS '
              'delivered them.')


def program_path():
    """The program the algorithms run (see program.find_program)."""
    from processing.core.ProcessingConfig import ProcessingConfig
    return program.find_program(ProcessingConfig.getSetting(program.SETTING_PROGRAM) or '')


def geotiff_title(path):
    """The TITLE metadata item the program writes into its GeoTIFFs (the quad's name), or ''."""
    dataset = gdal.Open(path)
    if dataset is None:
        return ''
    return dataset.GetMetadataItem('TITLE') or ''


def preview_path(output):
    """The preview image written beside a GeoTIFF: the same name with .png."""
    return os.path.splitext(output)[0] + '.png'


class SdtsAlgorithm(QgsProcessingAlgorithm):
    """What the provider's algorithms share: the icon, texts and running the program."""

    def tr(self, text):
        return QCoreApplication.translate('SdtsDem', text)

    def createInstance(self):
        return type(self)()

    def icon(self):
        return QIcon(ICON_PATH)

    def svgIconPath(self):
        return ICON_PATH

    def helpUrl(self):
        return ''

    def group(self):
        return self.tr('DEM import')

    def groupId(self):
        return 'demimport'

    def run_program(self, arguments, feedback, on_event=None, progress=True):
        """Runs the program with arguments; raises QgsProcessingException with its error
        text when it fails or is cancelled."""
        result = self.start(arguments, feedback, on_event, progress)
        result.raise_on_failure()
        return result

    def start(self, arguments, feedback, on_event=None, progress=True):
        """Runs the program with arguments and gives its RunResult, whatever the outcome."""
        path = program_path()
        try:
            return program.run(path, arguments, feedback, on_event, progress)
        except OSError as e:
            raise QgsProcessingException(
                self.tr('{} could not be started: {}').format(path, e.strerror or e))

    def add_target_parameters(self, mosaic=False):
        """The optional target system (QGIS's CRS widget), the resampling, with a target the
        cell size (advanced), and whether a ballpark datum shift may be taken (advanced). A
        mosaic's defaults differ: the system holding the most cells, the finest cell size,
        and the resampling applies to the transfers off its grid."""
        if mosaic:
            srs_text = self.tr('Target coordinate system (none: the system of the transfers '
                               'holding the most cells)')
            resampling_text = self.tr('Resampling of the transfers off the mosaic\'s grid')
            resolution_text = self.tr('Cell size in the target system\'s units (none: the '
                                      'finest of the transfers\')')
        else:
            srs_text = self.tr('Target coordinate system (none: the transfer\'s own)')
            resampling_text = self.tr('Resampling into the target system')
            resolution_text = self.tr('Cell size in the target system\'s units (none: the '
                                      'warper\'s choice)')
        self.addParameter(QgsProcessingParameterCrs('T_SRS', srs_text, optional=True))
        self.addParameter(QgsProcessingParameterEnum(
            'RESAMPLING', resampling_text, options=RESAMPLING_METHODS,
            defaultValue=DEFAULT_RESAMPLING))
        resolution = QgsProcessingParameterNumber(
            'RESOLUTION', resolution_text,
            type=QgsProcessingParameterNumber.Double, optional=True, minValue=0.0)
        resolution.setFlags(resolution.flags() | QgsProcessingParameterDefinition.FlagAdvanced)
        self.addParameter(resolution)
        ballpark = QgsProcessingParameterBoolean(
            'ALLOW_BALLPARK', self.tr('Allow a datum shift of unknown accuracy (PROJ\'s '
                                      'ballpark, tens to hundreds of metres off) where PROJ '
                                      'knows no other'), defaultValue=False)
        ballpark.setFlags(ballpark.flags() | QgsProcessingParameterDefinition.FlagAdvanced)
        self.addParameter(ballpark)

    def target_arguments(self, parameters, context, feedback, resampling_alone=False,
                         ballpark_alone=False):
        """--t-srs with --resampling, --resolution and --allow-ballpark. resampling_alone: the
        program resamples without a target too (the mosaic's members off its grid);
        ballpark_alone: the ballpark's choice applies without a target too (a mosaic's
        members on another datum are shifted anyway)."""
        ballpark = (['--allow-ballpark']
                    if self.parameterAsBoolean(parameters, 'ALLOW_BALLPARK', context) else [])
        srs = program.srs_argument(self.parameterAsCrs(parameters, 'T_SRS', context))
        method = self.parameterAsEnum(parameters, 'RESAMPLING', context)
        resampling = ['--resampling', RESAMPLING_METHODS[method]]
        if srs is None:
            if parameters.get('RESOLUTION') not in (None, ''):
                feedback.pushWarning(self.tr(
                    'The cell size applies only with a target coordinate system; ignored'))
            return ((resampling if resampling_alone else []) +
                    (ballpark if ballpark_alone else []))
        arguments = ['--t-srs', srs] + resampling
        if parameters.get('RESOLUTION') not in (None, ''):
            value = self.parameterAsDouble(parameters, 'RESOLUTION', context)
            if value > 0:
                arguments += ['--resolution', repr(value)]
        return arguments + ballpark

    def add_height_parameters(self):
        """The unit of the heights and their vertical datum."""
        self.addParameter(QgsProcessingParameterEnum(
            'UNIT', self.tr('Unit of the heights'), options=[self.tr(t) for _, t in UNITS],
            defaultValue=0))
        self.addParameter(QgsProcessingParameterEnum(
            'VERTICAL_DATUM', self.tr('Vertical datum of the heights'),
            options=[self.tr(t) for _, t in VERTICAL_DATUMS], defaultValue=0))

    def height_arguments(self, parameters, context):
        arguments = []
        unit = UNITS[self.parameterAsEnum(parameters, 'UNIT', context)][0]
        if unit:
            arguments += ['--unit', unit]
        datum = VERTICAL_DATUMS[self.parameterAsEnum(parameters, 'VERTICAL_DATUM', context)][0]
        if datum:
            arguments += ['--vertical-datum', datum]
        return arguments

    def add_encoding_parameters(self):
        """How the GeoTIFF is written (advanced): the DEFLATE level of its tiles."""
        level = QgsProcessingParameterNumber(
            'LEVEL', self.tr('DEFLATE level of the tiles, 1 (fastest) to 12 (smallest) (none: '
                             'the program\'s default)'),
            type=QgsProcessingParameterNumber.Integer, optional=True, minValue=1, maxValue=12)
        level.setFlags(level.flags() | QgsProcessingParameterDefinition.FlagAdvanced)
        self.addParameter(level)

    def encoding_arguments(self, parameters, context):
        if parameters.get('LEVEL') in (None, ''):
            return []
        return ['--level', str(self.parameterAsInt(parameters, 'LEVEL', context))]

    def name_loaded_layer(self, output, context, name):
        """The name a layer that opens on completion takes (unless QGIS is set to name
        result layers by their files)."""
        if name and context.willLoadLayerOnCompletion(output):
            context.layerToLoadOnCompletionDetails(output).name = name


class ImportAlgorithm(SdtsAlgorithm):
    def name(self):
        return 'importsdtsdem'

    def displayName(self):
        return self.tr('Import SDTS DEM')

    def shortHelpString(self):
        return self.tr(
            'Imports a USGS digital elevation model delivered as an SDTS raster transfer into '
            'a GeoTIFF (one Float32 band, no-data -99999, tiled, DEFLATE, with overviews), '
            'optionally reprojected into another coordinate system. The result opens as a '
            'layer named by the quad\'s title.\n\n' + INPUT_HELP + '\n\nThe resampling '
            'applies only with a target coordinate system; the preview is a PNG image beside '
            'the GeoTIFF, with the same name.\n\n' + HEIGHTS_HELP)

    def initAlgorithm(self, config=None):
        self.addParameter(QgsProcessingParameterFile(
            'INPUT', self.tr('SDTS transfer'), fileFilter=TRANSFER_FILTER))
        self.add_target_parameters()
        self.add_height_parameters()
        self.add_encoding_parameters()
        self.addParameter(QgsProcessingParameterBoolean(
            'PREVIEW', self.tr('Write a preview image beside the GeoTIFF'), defaultValue=False))
        self.addParameter(QgsProcessingParameterRasterDestination(
            'OUTPUT', self.tr('Imported DEM')))
        self.addOutput(QgsProcessingOutputString('TITLE', self.tr('Title of the quad')))
        self.addOutput(QgsProcessingOutputFile('PREVIEW_FILE', self.tr('Preview image')))

    def processAlgorithm(self, parameters, context, feedback):
        source = self.parameterAsFile(parameters, 'INPUT', context)
        output = self.parameterAsOutputLayer(parameters, 'OUTPUT', context)
        arguments = ['import', source, output, '--overwrite']
        arguments += self.target_arguments(parameters, context, feedback)
        arguments += self.height_arguments(parameters, context)
        arguments += self.encoding_arguments(parameters, context)
        preview = None
        if self.parameterAsBoolean(parameters, 'PREVIEW', context):
            preview = preview_path(output)
            arguments += ['--preview', preview]
        result = self.run_program(arguments, feedback, PhaseProgress(feedback))
        for line in result.output.splitlines():
            feedback.pushInfo(line)
        title = geotiff_title(output)
        self.name_loaded_layer(output, context, title)
        return {'OUTPUT': output, 'TITLE': title, 'PREVIEW_FILE': preview}


class BatchImportAlgorithm(SdtsAlgorithm):
    def name(self):
        return 'batchimportsdtsdems'

    def displayName(self):
        return self.tr('Batch import SDTS DEMs')

    def shortHelpString(self):
        return self.tr(
            'Imports every SDTS transfer found under a folder (searched with its subfolders; '
            'module files, transfer directories and .tar.gz, .tgz, .tar and .zip archives) into '
            'an output folder as PREFIX.tif (PREFIX-2.tif, ... when a prefix comes again), '
            'several at a time. A transfer that fails is reported and the others go on; the '
            'algorithm fails only when none could be imported.\n\n'
            'Skip existing passes over transfers whose GeoTIFF exists already (a GeoTIFF '
            'appears only once complete); otherwise existing GeoTIFFs are replaced. Previews '
            'writes PREFIX.png beside each GeoTIFF, also beside a skipped one that lacks it.\n\n' +
            HEIGHTS_HELP)

    def initAlgorithm(self, config=None):
        self.addParameter(QgsProcessingParameterFile(
            'INPUT', self.tr('Folder of SDTS transfers'),
            behavior=QgsProcessingParameterFile.Folder))
        self.add_target_parameters()
        self.add_height_parameters()
        self.add_encoding_parameters()
        self.addParameter(QgsProcessingParameterBoolean(
            'SKIP_EXISTING', self.tr('Skip transfers whose GeoTIFF exists'), defaultValue=False))
        self.addParameter(QgsProcessingParameterBoolean(
            'PREVIEWS', self.tr('Write a preview image beside each GeoTIFF'), defaultValue=False))
        self.addParameter(QgsProcessingParameterBoolean(
            'OPEN', self.tr('Open the imported DEMs in the project'), defaultValue=False))
        self.addParameter(QgsProcessingParameterFolderDestination(
            'OUTPUT_FOLDER', self.tr('Output folder')))
        self.addOutput(QgsProcessingOutputMultipleLayers(
            'OUTPUTS', self.tr('GeoTIFFs written or kept')))
        self.addOutput(QgsProcessingOutputNumber('IMPORTED', self.tr('Transfers imported')))
        self.addOutput(QgsProcessingOutputNumber('SKIPPED', self.tr('Transfers skipped')))
        self.addOutput(QgsProcessingOutputNumber('FAILED', self.tr('Transfers that failed')))
        self.addOutput(QgsProcessingOutputString(
            'FAILURES', self.tr('The transfers that failed and why, one a line')))

    def processAlgorithm(self, parameters, context, feedback):
        folder = self.parameterAsFile(parameters, 'INPUT', context)
        out = self.parameterAsFileOutput(parameters, 'OUTPUT_FOLDER', context)
        arguments = ['batch', folder, '--out', out]
        arguments += self.target_arguments(parameters, context, feedback)
        arguments += self.height_arguments(parameters, context)
        arguments += self.encoding_arguments(parameters, context)
        if self.parameterAsBoolean(parameters, 'SKIP_EXISTING', context):
            arguments.append('--skip-existing')
        else:
            arguments.append('--overwrite')
        if self.parameterAsBoolean(parameters, 'PREVIEWS', context):
            arguments.append('--previews')
        progress = TransferProgress(feedback, self.tr('Importing the transfers'))
        result = self.start(arguments, feedback, progress)
        imported = progress.results('ok')
        skipped = progress.results('skipped')
        failed = progress.results('failed')
        # A batch whose transfers partly failed still gives the others.
        if result.status != 0 and (result.canceled or not (imported or skipped)):
            result.raise_on_failure()
        outputs = [os.path.abspath(e['output']) for e in imported + skipped]
        if self.parameterAsBoolean(parameters, 'OPEN', context):
            for path in outputs:
                context.addLayerToLoadOnCompletion(path, QgsProcessingContext.LayerDetails(
                    geotiff_title(path) or os.path.basename(path), context.project(), 'OUTPUTS'))
        failures = '\n'.join('{}: {}'.format(e['transfer'], e.get('error') or e.get('reason', ''))
                             for e in failed)
        return {'OUTPUT_FOLDER': out, 'OUTPUTS': outputs, 'IMPORTED': len(imported),
                'SKIPPED': len(skipped), 'FAILED': len(failed), 'FAILURES': failures}


class MosaicAlgorithm(SdtsAlgorithm):
    def name(self):
        return 'mosaicsdtsdems'

    def displayName(self):
        return self.tr('Mosaic SDTS DEMs')

    def shortHelpString(self):
        return self.tr(
            'Imports several SDTS transfers (module files, transfer directories or archives) '
            'into one GeoTIFF mosaic, in the target coordinate system or, without one, in the '
            'system of the transfers holding the most cells. The mosaic opens as a layer.\n\n'
            'Transfers not on the mosaic\'s grid of cells are resampled onto it with the '
            'resampling chosen; the cell size (with a target system) sets the grid\'s, else the '
            'finest of the transfers is taken. Skip broken transfers leaves out those that '
            'cannot be read instead of failing; the preview is a PNG image beside the '
            'GeoTIFF, with the same name.\n\nThe mosaic\'s heights are in one unit (metres '
            'unless US survey feet are chosen): transfers in another are converted. Transfers '
            'on different vertical datums are refused unless NAVD 1988 is chosen, which '
            'raises those on NGVD 1929 by the shift each states.')

    def initAlgorithm(self, config=None):
        self.addParameter(QgsProcessingParameterMultipleLayers(
            'INPUTS', self.tr('SDTS transfers'), layerType=QgsProcessing.TypeFile))
        self.add_target_parameters(mosaic=True)
        self.add_height_parameters()
        self.add_encoding_parameters()
        self.addParameter(QgsProcessingParameterBoolean(
            'SKIP_BROKEN', self.tr('Skip transfers that cannot be read'), defaultValue=False))
        self.addParameter(QgsProcessingParameterBoolean(
            'PREVIEW', self.tr('Write a preview image beside the GeoTIFF'), defaultValue=False))
        self.addParameter(QgsProcessingParameterRasterDestination('OUTPUT', self.tr('Mosaic')))
        self.addOutput(QgsProcessingOutputFile('PREVIEW_FILE', self.tr('Preview image')))

    def processAlgorithm(self, parameters, context, feedback):
        inputs = self.parameterAsFileList(parameters, 'INPUTS', context)
        if not inputs:
            raise QgsProcessingException(self.tr('Give at least one SDTS transfer'))
        output = self.parameterAsOutputLayer(parameters, 'OUTPUT', context)
        arguments = ['mosaic'] + inputs + ['--out', output, '--overwrite']
        arguments += self.target_arguments(parameters, context, feedback, resampling_alone=True,
                                           ballpark_alone=True)
        arguments += self.height_arguments(parameters, context)
        arguments += self.encoding_arguments(parameters, context)
        if self.parameterAsBoolean(parameters, 'SKIP_BROKEN', context):
            arguments.append('--skip-broken')
        preview = None
        if self.parameterAsBoolean(parameters, 'PREVIEW', context):
            preview = preview_path(output)
            arguments += ['--preview', preview]
        result = self.run_program(arguments, feedback,
                                  TransferProgress(feedback, self.tr('Reading the transfers')))
        for line in result.output.splitlines():
            feedback.pushInfo(line)
        return {'OUTPUT': output, 'PREVIEW_FILE': preview}


# The information algorithm's outputs: (output name, path of keys in info --json, kind,
# description); a list value becomes one text of its items separated by ", ".
INFO_OUTPUTS = [
    ('TITLE', ('title',), str, 'Title of the quad'),
    ('FILE', ('file',), str, 'Module file read'),
    ('PREFIX', ('prefix',), str, 'Transfer prefix'),
    ('MODULES', ('modules',), str, 'Module files of the transfer'),
    ('WIDTH', ('width',), int, 'Columns'),
    ('HEIGHT', ('height',), int, 'Rows'),
    ('WEST', ('extent', 'west'), float, 'West (centre of the corner cells)'),
    ('EAST', ('extent', 'east'), float, 'East (centre of the corner cells)'),
    ('SOUTH', ('extent', 'south'), float, 'South (centre of the corner cells)'),
    ('NORTH', ('extent', 'north'), float, 'North (centre of the corner cells)'),
    ('CELL_SIZE_X', ('cellSize', 'x'), float, 'Cell width'),
    ('CELL_SIZE_Y', ('cellSize', 'y'), float, 'Cell height'),
    ('CRS_NAME', ('coordinateSystem', 'name'), str, 'Coordinate system'),
    ('MAPINFO', ('coordinateSystem', 'mapInfo'), str, 'MapInfo CoordSys clause'),
    ('UTM_ZONE', ('coordinateSystem', 'utmZone'), int, 'UTM zone'),
    ('ELEVATION_MIN', ('elevation', 'min'), float, 'Lowest elevation'),
    ('ELEVATION_MAX', ('elevation', 'max'), float, 'Highest elevation'),
    ('ELEVATION_UNIT', ('elevation', 'unit'), str, 'Elevation unit as the header names it'),
    ('UNIT', ('unit',), str, 'Elevation unit'),
    ('VOID_VALUES', ('voidValues',), str, 'Void values'),
    ('CELL_FORMAT', ('cellFormat',), str, 'Cell format'),
    ('MAP_DATE', ('mapDate',), str, 'Map date'),
    ('CREATION_DATE', ('creationDate',), str, 'Creation date of the data set'),
    ('DATASET_ID', ('datasetId',), str, 'Data set identifier'),
    ('VERTICAL_DATUM', ('verticalDatum',), str, 'Vertical datum'),
    ('VERTICAL_DATUM_SHIFT', ('verticalDatumShift',), float,
     'Shift to NAVD 1988 the transfer states (m)'),
    ('DEM_LEVEL', ('demLevel',), str, 'DEM level'),
    ('VERTICAL_RMSE', ('verticalRmse',), float, 'Vertical RMSE (in the elevation unit)'),
    ('EDGE_MATCH', ('edgeMatch',), str, 'Edge match status of each side'),
    ('HEADER_RESULT', ('headerResult',), int, 'Header result (0: read whole)'),
    ('HEADER_MESSAGE', ('headerMessage',), str, 'Header message'),
]


def _info_value(info, keys, kind):
    value = info
    for key in keys:
        if not isinstance(value, dict) or key not in value:
            return None
        value = value[key]
    if value is None:
        return None
    if isinstance(value, list):
        return ', '.join(_plain_number(v) for v in value)
    return kind(value)


def _plain_number(value):
    """-32767.0 as '-32767', other values as they print."""
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return str(value)


class InfoAlgorithm(SdtsAlgorithm):
    def name(self):
        return 'sdtstransferinformation'

    def displayName(self):
        return self.tr('SDTS transfer information')

    def shortHelpString(self):
        return self.tr(
            'The header and metadata of an SDTS transfer as the algorithm\'s outputs, for '
            'models and scripts: size, extent (of the corner cells\' centres), cell size, '
            'coordinate system, elevation range and unit, void values, cell format, title, '
            'dates and identifiers, the vertical datum and the shift to NAVD 1988 it states, '
            'and the quality report\'s DEM level, vertical RMSE and edge match; JSON gives '
            'them all (the quality report\'s texts too) as one JSON object. Fails, naming the '
            'file and what is wrong, when the transfer cannot be imported.\n\n' + INPUT_HELP +
            '\n\nCheck every row also reads all the cells, as the import would, and names the '
            'first bad row.')

    def initAlgorithm(self, config=None):
        self.addParameter(QgsProcessingParameterFile(
            'INPUT', self.tr('SDTS transfer'), fileFilter=TRANSFER_FILTER))
        self.addParameter(QgsProcessingParameterBoolean(
            'CHECK', self.tr('Check every row of cells'), defaultValue=False))
        for name, _, kind, description in INFO_OUTPUTS:
            output = QgsProcessingOutputString if kind is str else QgsProcessingOutputNumber
            self.addOutput(output(name, self.tr(description)))
        self.addOutput(QgsProcessingOutputString('JSON', self.tr('All of it as JSON')))

    def processAlgorithm(self, parameters, context, feedback):
        source = self.parameterAsFile(parameters, 'INPUT', context)
        arguments = ['info', source, '--json']
        if self.parameterAsBoolean(parameters, 'CHECK', context):
            arguments.append('--check')
        result = self.run_program(arguments, feedback, progress=False)
        try:
            info = json.loads(result.output)
        except ValueError as e:
            raise QgsProcessingException(
                self.tr('{} gave no readable JSON: {}').format(program.PROGRAM_NAME, e))
        results = {'JSON': json.dumps(info)}
        for name, keys, kind, description in INFO_OUTPUTS:
            results[name] = _info_value(info, keys, kind)
            if results[name] not in (None, ''):
                feedback.pushInfo('{}: {}'.format(self.tr(description), results[name]))
        return results
