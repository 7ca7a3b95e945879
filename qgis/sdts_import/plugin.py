"""The plugin: registers the "SDTS DEM" Processing provider and, in the QGIS window, puts its
import dialog in the Raster menu."""

from qgis.core import QgsApplication

from .provider import SdtsDemProvider

MENU = '&SDTS DEM'


class SdtsImportPlugin:
    def __init__(self, iface):
        self.iface = iface
        self.provider = None
        self.action = None

    def initProcessing(self):
        self.provider = SdtsDemProvider()
        QgsApplication.processingRegistry().addProvider(self.provider)

    def initGui(self):
        self.initProcessing()
        from qgis.PyQt.QtWidgets import QAction
        self.action = QAction(self.provider.icon(), 'Import SDTS DEM…', self.iface.mainWindow())
        self.action.triggered.connect(self.open_import_dialog)
        self.iface.addPluginToRasterMenu(MENU, self.action)

    def open_import_dialog(self):
        import processing
        processing.execAlgorithmDialog('sdts:importsdtsdem')

    def unload(self):
        if self.action is not None:
            self.iface.removePluginRasterMenu(MENU, self.action)
            self.action = None
        if self.provider is not None:
            QgsApplication.processingRegistry().removeProvider(self.provider)
            self.provider = None
