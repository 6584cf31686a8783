#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/foundation/xmlobject.h"

namespace smbiostest {

// A structure's bytes: header (type, length, handle), the fields after it, then the
// string set (two zero bytes when there are no strings).
std::vector<uint8_t> Structure(uint8_t type, uint16_t handle, const std::vector<uint8_t>& fields,
                               const std::vector<std::string>& strings = {});

// The fields of a structure of that length (header included), all zero, and a writer of
// a little-endian value of width bytes at a structure offset (at least 4) into them.
std::vector<uint8_t> Fields(std::size_t length);
void Put(std::vector<uint8_t>& fields, std::size_t offset, uint64_t value, int width = 1);

// The document root after walking the bytes as a table without an entry point, with
// the table version set first.
XmlObject Decode(const std::vector<uint8_t>& table, uint8_t major = 3, uint8_t minor = 0);

// The one record that decoding the bytes gives (an empty element, and a failure, when
// there is not exactly one).
XmlObject DecodeRecord(const std::vector<uint8_t>& bytes, uint8_t major = 3, uint8_t minor = 0);

// The record children ("structure") of a root, in order.
std::vector<const XmlObject*> Records(const XmlObject& root);
// The properties of that name among the element's children.
std::vector<const XmlObject*> Properties(const XmlObject& element, const std::string& name);
// The value (or another attribute) of the only property of that name; "<absent>" when there is
// none and "<several>" when there are more.
std::string Value(const XmlObject& element, const std::string& name, const std::string& attribute = "value");
// That attribute of every property of that name, in order.
std::vector<std::string> PropertyValues(const XmlObject& element, const std::string& name,
                                        const std::string& attribute = "value");
// The root's children in order: a record as its "name", any other element as its
// element name, a colon and its text ("error:record type: 10, ...").
std::vector<std::string> RootChildren(const XmlObject& root);
// The names of the element's property children, in order.
std::vector<std::string> PropertyNames(const XmlObject& element);

// One table case: the values a property shows, in order, in the one record the bytes
// decode to (in a table of version 2.minor).
struct PropertyCase {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* property;
    std::vector<std::string> values;
    uint8_t minor = 8;
};
void ExpectPropertyValues(const PropertyCase& c);

// Makes a new empty directory the current one for the rest of the process.
void EnterScratchDirectory(const std::string& name);

// The records the SuperMicro-X9DBL table gives: one per structure but its OEM-strings
// structure, which holds two strings and so names no product.
constexpr std::size_t kServerTableRecords = 114;

// The real tables: NAME.bin with NAME.dmidecode.txt.
std::string TestDataDir();
std::vector<uint8_t> ReadFile(const std::string& path);

}  // namespace smbiostest
