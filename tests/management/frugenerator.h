#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Builds FRU images with correct checksums for the tests: fields in every encoding,
// every area, standard records and the maker's records.
namespace frugen {

using Bytes = std::vector<std::uint8_t>;

// Type/length fields: the type/length byte followed by the data.
Bytes Ascii(const std::string& text);
Bytes BcdPlus(const std::string& text);      // digits, blank, '-' and '.'; an even count
Bytes SixBitAscii(const std::string& text);  // 0x20..0x5F; a multiple of four characters
Bytes Binary(const Bytes& data);
Bytes Fields(const std::vector<Bytes>& fields);

// An info area: version 1, the length byte, prefix, fields, 0xC1, padded to 8 bytes and
// closed by its checksum. checksumDelta is added to the checksum byte.
Bytes Area(const Bytes& prefix, const std::vector<Bytes>& fields, int checksumDelta = 0);
Bytes ChassisArea(const std::vector<Bytes>& fields);
Bytes BoardArea(const std::vector<Bytes>& fields);
Bytes ProductArea(const std::vector<Bytes>& fields);

// A multi-record with both checksums; last sets the end-of-list bit.
Bytes Record(std::uint8_t type, const Bytes& data, bool last);
// The maker's record data (manufacturer id, then the subtype) followed by body.
Bytes MakerData(std::uint8_t subtype, const Bytes& body);

struct MezzaninePorts {
    std::uint8_t present[8] = {};
    std::uint8_t testBytes[8] = {};  // the first test byte of each port
    std::uint8_t sharedTestByte = 0;
    std::vector<std::string> names;  // string-list entries of kind 1
    std::vector<Bytes> wwns;         // in port order, all of one length
};
Bytes MezzanineRecordData(const MezzaninePorts& ports);
// Subtype 0x32 with no items, no block and the two groups of WWNs.
Bytes WwnListRecordData(const std::vector<Bytes>& first, const std::vector<Bytes>& second);

// Areas in header order from offset 8, each at the next multiple of 8, then the records.
struct Image {
    Bytes internalUse, chassis, board, product;
    std::vector<Bytes> records;
    Bytes Build() const;
};

Bytes CommonHeader(std::uint8_t internalUse, std::uint8_t chassis, std::uint8_t board, std::uint8_t product,
                   std::uint8_t multiRecord);

}  // namespace frugen
