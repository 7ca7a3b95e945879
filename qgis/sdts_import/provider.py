"""The Processing provider "SDTS DEM": the algorithms that run the sdts-import program, and
the setting naming the program where the plugin carries none and none is on PATH."""

import subprocess

from qgis.core import QgsProcessingException, QgsProcessingProvider
from qgis.PyQt.QtCore import QCoreApplication
from qgis.PyQt.QtGui import QIcon

from . import program
from .algorithms import (
    ICON_PATH,
    BatchImportAlgorithm,
    ImportAlgorithm,
    InfoAlgorithm,
    MosaicAlgorithm,
    program_path,
)


class SdtsDemProvider(QgsProcessingProvider):
    def __init__(self):
        super().__init__()
        self._version = None

    def id(self):
        return 'sdts'

    def name(self):
        return 'SDTS DEM'

    def longName(self):
        version = self.program_version()
        return '{} ({})'.format(self.name(), version) if version else self.name()

    def icon(self):
        return QIcon(ICON_PATH)

    def svgIconPath(self):
        return ICON_PATH

    def load(self):
        from processing.core.ProcessingConfig import ProcessingConfig, Setting
        ProcessingConfig.settingIcons[self.name()] = self.icon()
        ProcessingConfig.addSetting(Setting(
            self.name(), program.SETTING_PROGRAM,
            QCoreApplication.translate(
                'SdtsDem', 'sdts-import program (used when the plugin carries none and none '
                'is on PATH)'),
            '', valuetype=Setting.FILE))
        ProcessingConfig.readSettings()
        self.refreshAlgorithms()
        return True

    def unload(self):
        from processing.core.ProcessingConfig import ProcessingConfig
        ProcessingConfig.removeSetting(program.SETTING_PROGRAM)

    def loadAlgorithms(self):
        for algorithm in (ImportAlgorithm, BatchImportAlgorithm, MosaicAlgorithm, InfoAlgorithm):
            self.addAlgorithm(algorithm())

    # The program writes GeoTIFFs only.
    def supportedOutputRasterLayerExtensions(self):
        return ['tif']

    def defaultRasterFileExtension(self):
        return 'tif'

    def program_version(self):
        """The program's --version line ("sdts-import 1.0.0"), or '' when it cannot be run."""
        if self._version is None:
            try:
                done = subprocess.run([program_path(), '--version'], capture_output=True,
                                      text=True, timeout=30, stdin=subprocess.DEVNULL)
                self._version = done.stdout.strip() if done.returncode == 0 else ''
            except (QgsProcessingException, OSError, subprocess.SubprocessError):
                self._version = ''
        return self._version
