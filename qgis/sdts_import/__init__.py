"""sdts_import: a QGIS plugin whose Processing provider "SDTS DEM" imports USGS DEMs delivered
as SDTS raster transfers by running the sdts-import program."""


def classFactory(iface):
    from .plugin import SdtsImportPlugin
    return SdtsImportPlugin(iface)
