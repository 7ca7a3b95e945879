"""Run inside the QGIS window (qgis --code screenshot.py) by screenshot.sh: imports the real
quad with the plugin's Import algorithm (the layer opens named by the quad's title), shows the
provider in the Processing Toolbox, opens the Import dialog beside the map, grabs the screen
into $SDTS_SCREENSHOT and quits."""

import os

import processing
from qgis.core import QgsRectangle
from qgis.PyQt.QtCore import Qt, QTimer
from qgis.PyQt.QtWidgets import QApplication, QDockWidget, QLineEdit, QTreeView
from qgis.utils import iface

source = os.environ['SDTS_SCREENSHOT_INPUT']
output = os.environ['SDTS_SCREENSHOT_TIF']
picture = os.environ['SDTS_SCREENSHOT']

screen = QApplication.primaryScreen().geometry()
window = iface.mainWindow()
window.setGeometry(screen)

# The Processing Toolbox in the Browser's place, filtered to the provider.
toolbox_views = []
for dock in window.findChildren(QDockWidget):
    if dock.objectName() == 'Browser':
        dock.hide()
    elif dock.objectName() == 'ProcessingToolbox':
        window.addDockWidget(Qt.LeftDockWidgetArea, dock)
        dock.show()
        for box in dock.findChildren(QLineEdit):
            box.setText('SDTS')
        toolbox_views = dock.findChildren(QTreeView)

processing.runAndLoadResults('sdts:importsdtsdem', {'INPUT': source, 'OUTPUT': output})

dialog = processing.createAlgorithmDialog(
    'sdts:importsdtsdem', {'INPUT': source, 'T_SRS': 'EPSG:4326', 'RESAMPLING': 2})
dialog.resize(860, 540)
dialog.move(screen.width() - dialog.width() - 20, 80)
dialog.show()


def frame():
    """The quad in the part of the map the dialog leaves free."""
    iface.messageBar().clearWidgets()
    for view in toolbox_views:
        view.clearSelection()
    canvas = iface.mapCanvas()
    extent = iface.activeLayer().extent()
    margin = 30  # pixels
    free = dialog.x() - canvas.mapToGlobal(canvas.rect().topLeft()).x() - 2 * margin
    per_pixel = max(extent.width() / free, extent.height() / (canvas.height() - 2 * margin))
    west = extent.xMinimum() - margin * per_pixel
    middle = (extent.yMinimum() + extent.yMaximum()) / 2
    half = canvas.height() * per_pixel / 2
    canvas.setExtent(QgsRectangle(west, middle - half, west + canvas.width() * per_pixel,
                                  middle + half))
    canvas.refresh()


def grab():
    iface.messageBar().clearWidgets()
    QApplication.primaryScreen().grabWindow(0).save(picture)
    QApplication.exit(0)


QTimer.singleShot(3000, frame)
QTimer.singleShot(7000, grab)
