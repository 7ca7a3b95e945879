// sio_8211DRLeader: the leader of a data record. Only the shared fields are read; the
// positions a descriptive record leader uses for its indicators are written with fixed text.
#pragma once

#include "iso8211/sio_8211Leader.h"

class sio_8211DRLeader : public sio_8211Leader {
public:
    sio_8211DRLeader();
    sio_8211DRLeader(const sio_8211DRLeader&) = default;
    sio_8211DRLeader& operator=(const sio_8211DRLeader&) = default;
    ~sio_8211DRLeader() override;

    std::istream& streamExtract(std::istream& is) override;
    std::ostream& streamInsert(std::ostream& os) const override;
};
