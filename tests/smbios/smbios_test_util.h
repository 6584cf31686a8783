#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/foundation/xmlobject.h"

namespace smbiostest {

// A structure's bytes: header (type, length, handle), the fields after it, then the
// string set (two zero bytes when there are no strings).
std::vector<uint8_t> Structure(uint8_t type, uint16_t handle, const std::vector<uint8_t>& fields,
                               const std::vector<std::string>& strings = {});

// The document root after walking the bytes as a table without an entry point, with
// the table version set first.
XmlObject Decode(const std::vector<uint8_t>& table, uint8_t major = 3, uint8_t minor = 0);

// The record children ("structure") of a root, in order.
std::vector<const XmlObject*> Records(const XmlObject& root);
// The properties of that name among the element's children.
std::vector<const XmlObject*> Properties(const XmlObject& element, const std::string& name);
// The value (or another attribute) of the only property of that name; "<absent>" when there is
// none and "<several>" when there are more.
std::string Value(const XmlObject& element, const std::string& name, const std::string& attribute = "value");
// The names of the element's property children, in order.
std::vector<std::string> PropertyNames(const XmlObject& element);

// $PCITEST_SOURCE_DIR/../shared/testdata/smbios.
std::string TestDataDir();
std::vector<uint8_t> ReadFile(const std::string& path);

}  // namespace smbiostest
