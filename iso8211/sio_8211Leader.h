// sio_8211Leader: the 24-byte leader that opens every ISO 8211 record. This base holds the
// fields that descriptive and data record leaders share; the two variants read and write
// their own layouts.
#pragma once

#include <cstdint>
#include <iosfwd>

class sio_8211Leader {
public:
    sio_8211Leader() = default;
    sio_8211Leader(const sio_8211Leader&) = default;
    sio_8211Leader& operator=(const sio_8211Leader&) = default;
    virtual ~sio_8211Leader();

    // Record length, base address and the three sizes at least 1, identifier 'L', 'D' or 'R'.
    virtual bool isValid() const;
    virtual std::istream& streamExtract(std::istream& is) = 0;
    virtual std::ostream& streamInsert(std::ostream& os) const = 0;

    int32_t getRecordLength() const { return recordLength_; }
    void setRecordLength(int32_t length) { recordLength_ = length; }
    char getLeaderIdentifier() const { return leaderIdentifier_; }
    void setLeaderIdentifier(char id) { leaderIdentifier_ = id; }
    int32_t getBaseAddrOfFieldArea() const { return baseAddrOfFieldArea_; }
    void setBaseAddrOfFieldArea(int32_t addr) { baseAddrOfFieldArea_ = addr; }
    int32_t getSizeOfFieldLengthField() const { return sizeOfFieldLengthField_; }
    void setSizeOfFieldLengthField(int32_t size) { sizeOfFieldLengthField_ = size; }
    int32_t getSizeOfFieldPosField() const { return sizeOfFieldPosField_; }
    void setSizeOfFieldPosField(int32_t size) { sizeOfFieldPosField_ = size; }
    int32_t getSizeOfFieldTagField() const { return sizeOfFieldTagField_; }
    void setSizeOfFieldTagField(int32_t size) { sizeOfFieldTagField_ = size; }

    static constexpr int kLeaderLength = 24;

protected:
    // Reads the 24 leader bytes into `bytes`. On a short read or a failed stream the stream is
    // left failed (failbit only, end-of-file cleared, an earlier bad mark kept) and false is
    // returned.
    static bool readLeaderBytes_(std::istream& is, char (&bytes)[kLeaderLength]);

    // Takes the fields both leader layouts share: record length, identifier, base address
    // and the three sizes.
    void takeBaseFields_(const char (&bytes)[kLeaderLength]);

private:
    int32_t recordLength_ = 0;
    char leaderIdentifier_ = 0;
    int32_t baseAddrOfFieldArea_ = 0;
    int32_t sizeOfFieldLengthField_ = 0;
    int32_t sizeOfFieldPosField_ = 0;
    int32_t sizeOfFieldTagField_ = 0;
};

std::istream& operator>>(std::istream& is, sio_8211Leader& leader);
std::ostream& operator<<(std::ostream& os, const sio_8211Leader& leader);
