// The binary subfield kinds, one row each: the one list that every binary converter, subfield
// type, getter and setter, the converter table (sio_8211ConverterKinds.h), the transfer
// reader's decoders and the transfer writer's formats are made from. Adding a kind is a row
// here (and, for a new family, its decoding in the cell stream); the users check the table at
// compile time.
//
//   X(NAME, TYPE, BYTES, FAMILY, LO, HI, NAMED)
//   NAME    the kind: its converter sio_8211Converter_NAME, its subfield type sc_Subfield::NAME
//           and sc_Subfield's getNAME and setNAME; also the SDTS cell format text (DDSH "FMT")
//   TYPE    the number of its sc_Subfield::SubfieldType
//   BYTES   bytes per value on file, big-endian
//   FAMILY  how a value is held: Signed (int32_t, two's complement), Unsigned (uint32_t),
//           Single (an IEEE single, float) or Double (an IEEE double)
//   LO, HI  the integer range a value saturates to when it is written (0 for the real kinds)
//   NAMED   whether an SDTS raster header names the format by its text (the others it calls
//           "Unknown format")
#pragma once

#define SIO_8211_BINARY_KINDS(X)                             \
    X(BI8, 6, 1, Signed, -128.0, 127.0, false)               \
    X(BI16, 7, 2, Signed, -32768.0, 32767.0, true)           \
    X(BI24, 8, 3, Signed, -8388608.0, 8388607.0, false)      \
    X(BI32, 9, 4, Signed, -2147483648.0, 2147483647.0, true) \
    X(BUI8, 11, 1, Unsigned, 0.0, 255.0, true)               \
    X(BUI16, 12, 2, Unsigned, 0.0, 65535.0, false)           \
    X(BUI24, 13, 3, Unsigned, 0.0, 16777215.0, false)        \
    X(BUI32, 14, 4, Unsigned, 0.0, 4294967295.0, false)      \
    X(BFP32, 15, 4, Single, 0.0, 0.0, true)                  \
    X(BFP64, 16, 8, Double, 0.0, 0.0, true)

// The C type a value of each family is held in, and whether it is an IEEE real.
#define SIO_8211_VALUE_Signed int32_t
#define SIO_8211_VALUE_Unsigned uint32_t
#define SIO_8211_VALUE_Single float
#define SIO_8211_VALUE_Double double
#define SIO_8211_REAL_Signed false
#define SIO_8211_REAL_Unsigned false
#define SIO_8211_REAL_Single true
#define SIO_8211_REAL_Double true
