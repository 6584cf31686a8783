#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/foundation/xmlobject.h"
#include "common/management/frufieldcodec.h"

// Turns the image of a FRU EEPROM (common header, internal use, chassis, board, product
// and multi-record areas, with the maker's board fields and multi-records) into its XML
// description. Works on bytes in memory only; every read is checked against the image and
// the area or record it belongs to. One parser serves one image.
class JexaFruParser {
public:
    static constexpr std::size_t kMinImageSize = 8;
    static constexpr std::size_t kMaxImageSize = 1024;
    static constexpr std::size_t kHeaderSize = 8;
    static constexpr std::size_t kPortCount = 8;
    static constexpr unsigned kMaxRecords = 32;
    static constexpr std::uint8_t kMakerRecordType = 0xD0;

    // The last failure met; the XML shows its text.
    enum Status : int {
        kParsedOk = 0,
        kBadImageSize = 1,
        kBadHeaderVersion = 2,
        kBadSectionKind = 3,
        kBadInternalUseVersion = 4,
        kBadChassisVersion = 5,
        kBadBoardVersion = 6,
        kBadProductVersion = 7,
        kUnknownRecordType = 8,
        kUnknownRecordSubtype = 9,
        kRecordDataBeforeHeader = 10,
        kCopyStoreFull = 11,
        kChecksumError = 12,
        kBadAreaOffset = 13,
        kUnknownError = 14,
    };
    // Header byte numbers of the areas.
    enum Area : int { kInternalUse = 1, kChassis = 2, kBoard = 3, kProduct = 4, kMultiRecord = 5 };

    // A multi-record the walk read: where its header lies and its type identifier.
    struct WalkedRecord {
        std::size_t offset;
        std::uint8_t type;
    };

    JexaFruParser() = default;
    virtual ~JexaFruParser() = default;

    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetName() const { return name_; }
    void SetBus(std::uint8_t bus) { bus_ = bus; }
    std::uint8_t GetBus() const { return bus_; }
    void SetDeviceAddress(std::uint8_t address) { deviceAddress_ = address; }
    std::uint8_t GetDeviceAddress() const { return deviceAddress_; }
    int GetStatus() const { return status_; }
    const std::vector<WalkedRecord>& GetWalkedRecords() const { return walked_; }

    // The first 8 bytes as the common header; false (status 12 or 2) when they fail or
    // when the image is outside 8..1024 bytes.
    bool CheckHeader(fru::Bytes image);
    // The offset of the area that starts last (0 and status 13 when none, or past 1024),
    // its header byte number in area.
    unsigned FindLastArea(fru::Bytes header, int& area);
    // Parses the image into result; sectionSelector 1..5 asks for the multi-record
    // section alone, deviceForm for the "device" outer element. Throws nothing of its own.
    XmlObject& Parse(XmlObject& result, fru::Bytes image, unsigned sectionSelector, bool deviceForm);
    // The properties of one part: kind 0 status and every area, 1..4 one area, 5 the port
    // entries of one multi-record of the given subtype.
    XmlObject SectionToXml(int kind, std::uint8_t subtype);

private:
    struct Port {
        bool present = false;
        std::string wwn;
        std::uint8_t testByte = 0;
        std::uint8_t sharedTestByte = 0;
        bool TakesWwn() const { return present && (testByte != 0 || sharedTestByte != 0); }
    };

    void Fail(int status) { status_ = status; }
    bool CheckCommonHeader(fru::Bytes header);
    void Store(std::size_t count);
    std::optional<fru::Bytes> AreaBytes(fru::Bytes image, int area) const;
    void ReadArea(fru::Bytes image, int area);
    bool CheckArea(fru::Bytes bytes, int area);
    void WalkMultiRecords(fru::Bytes image, XmlObject& records);
    // The next record's offset, or nothing when the walk ends; subtype of a maker's record.
    std::optional<std::size_t> ReadMultiRecord(fru::Bytes image, std::size_t offset,
                                               std::optional<std::uint8_t>& subtype);

    void ParseChassisArea(fru::Bytes area);
    void ParseBoardArea(fru::Bytes area);
    void ParseBoardCustomFields(fru::Bytes area, std::size_t offset);
    void ParseProductArea(fru::Bytes area);

    std::optional<std::uint8_t> ParseMultiRecordData(fru::Bytes data);
    void ParseMezzaninePorts(fru::Bytes data);
    bool StringListAllowsWwns(fru::Bytes data, unsigned entries) const;
    std::optional<std::size_t> FindPortWwnOffset(fru::Bytes data, unsigned entries) const;
    void FormatPortWwns(fru::Bytes data, std::size_t offset, std::size_t wwnLength);
    void ParseWwnList(fru::Bytes data);

    XmlObject SectionHeaderToXml(bool deviceForm) const;
    XmlObject RawDataToXml(fru::Bytes image) const;
    void AreaPropertiesToXml(int kind, XmlObject& section) const;
    void PortPropertiesToXml(std::uint8_t subtype, XmlObject& section);

    std::string name_;
    std::uint8_t bus_ = 0;
    std::uint8_t deviceAddress_ = 0;
    int status_ = kParsedOk;
    std::array<std::uint8_t, kHeaderSize> header_{};
    std::array<std::size_t, kMultiRecord> areaLength_{};  // by header byte number - 1
    std::size_t stored_ = 0;                              // bytes the sections that passed their checks add up to

    std::string chassisPartNumber_, chassisSerialNumber_;
    std::string boardManufacturer_, boardProductName_, boardSerialNumber_;
    std::string boardOemAssemblyPartNumber_, boardPartNumber_, boardFruFileId_;
    std::string productManufacturer_, productName_, productPartNumber_;
    std::string productVersion_, productSerialNumber_, productAssetTag_;
    std::uint8_t productChecksum_ = 0;

    std::array<Port, kPortCount> ports_{};
    std::vector<std::string> wwnList_;
    bool wwnListFilled_ = false;
    unsigned portCounter_ = 0;
    std::vector<WalkedRecord> walked_;
};
