// sio_8211Reader and sio_8211ForwardIterator: the entry point of the ISO 8211 layer. The
// reader reads a module's descriptive record and builds one field format per described
// field; the iterator walks the data records and decodes each into a caller's sc_Record.
//
//   std::ifstream in(path, std::ios::binary);
//   sio_8211Reader reader(in, &dictionary);
//   sc_Record record;
//   for (sio_8211ForwardIterator it(reader); it; ++it) { it.get(record); ... }
//
// Nothing here throws except on allocation failure: a failure shows in the stream's state
// (failed or bad, never a clean end of file) and ends the iteration.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <list>
#include <memory>

#include "iso8211/sio_8211FieldFormat.h"
#include "iso8211/sio_Utils.h"

class sc_Record;
class sio_8211DDR;
class sio_8211DR;
class sio_8211Reader_Imp;
class sio_8211ForwardIterator;
class sio_8211ForwardIteratorImp;

class sio_8211Reader {
public:
    typedef std::list<sio_8211FieldFormat> schema_type;

    // Reads the descriptive record at once and builds the schema. The stream must outlive the
    // reader and its iterators, and so must the converters of `dictionary` (which may be
    // null; it is only read here). Readers may be built on several threads at once.
    sio_8211Reader(std::istream& is, const sio_8211ConverterDictionary* dictionary);
    sio_8211Reader(const sio_8211Reader& other);
    sio_8211Reader& operator=(const sio_8211Reader& other);
    ~sio_8211Reader();

    // One field format per described field (control fields excepted), in directory order.
    const schema_type& getSchema() const;
    const sio_8211DDR& getDDR() const;

    sio_8211ForwardIterator begin();

private:
    friend class sio_8211ForwardIterator;

    bool readDDR_(const sio_8211ConverterDictionary* dictionary);

    std::unique_ptr<sio_8211Reader_Imp> imp_;
};

class sio_8211ForwardIterator {
public:
    // Positions on the first data record.
    explicit sio_8211ForwardIterator(sio_8211Reader& reader);
    sio_8211ForwardIterator(const sio_8211ForwardIterator& other);
    sio_8211ForwardIterator& operator=(const sio_8211ForwardIterator& other);
    ~sio_8211ForwardIterator();

    // Decodes the current record into `record`, overwriting its fields and subfields in place.
    // True when the record was decoded completely. A subfield without a converter marks the
    // stream bad and returns false. After a failed record read the record is emptied and
    // false returned: nothing of a broken record is delivered. A done iterator decodes the
    // last record read once more.
    bool get(sc_Record& record);
    // As get, but the character subfields (A, I, R, S) hold their bytes as text (type A),
    // unconverted: an integer text beyond 32 bits, for one, as written.
    bool getAsText(sc_Record& record);

    // Reads the next record; once no record follows, the iterator is done for good.
    sio_8211ForwardIterator& operator++();

    // Non-null while not done.
    operator void*() const;
    bool done() const;

    // The data record last read, undecoded: its directory and the bytes of its fields. Only
    // a record read completely (complete()) may be looked at; after a failed read it holds
    // whatever the read left.
    const sio_8211DR& current() const;
    bool complete() const;

private:
    bool position_(int64_t offset);

    std::unique_ptr<sio_8211ForwardIteratorImp> imp_;
};
