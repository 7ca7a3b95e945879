// Base of the host's raster stores: the store's file and its coordinate system.
#pragma once

#include <memory>
#include <string>

class GeoCoorSys;
class PrjCoorSys;
class ZlGeoTiffStore;

class BaseSpatialAPI {
public:
    BaseSpatialAPI();
    // Closes the store's file. A store that was never finished is closed as it stands.
    virtual ~BaseSpatialAPI();
    BaseSpatialAPI(const BaseSpatialAPI&) = delete;
    BaseSpatialAPI& operator=(const BaseSpatialAPI&) = delete;

    // Record the coordinate system: the projected system when one is recorded, otherwise the
    // geographic one; null clears that part, and with both null no system is written. Written
    // to the file at once when its raster exists (later ones are written when it is made);
    // throws ZlWriteFileException when that write fails.
    void putCoorSystem(const GeoCoorSys* geo);
    void putProjection(const PrjCoorSys* prj);

    // The store's file path; "" before the file is created.
    std::wstring getFileName() const;

    // Host-internal: the GeoTIFF behind the store; null before the file is created.
    ZlGeoTiffStore* geoTiffStore() const { return store_.get(); }

protected:
    // The WKT of the recorded system, "" for none.
    std::string recordedCrs_() const;
    // Writes the recorded system when the raster exists.
    void applyCrs_();

    std::unique_ptr<ZlGeoTiffStore> store_;

private:
    std::string geoWkt_;
    std::string prjWkt_;
};
