#pragma once
#include <map>
#include <string>
#include <vector>

namespace smbiostest {

// One "Handle ..." section of the independent decoder's text output.
struct ReferenceStructure {
    unsigned handle = 0;
    unsigned type = 0;
    unsigned length = 0;
    std::map<std::string, std::string> fields;              // "\tKey: value"
    std::map<std::string, std::vector<std::string>> lists;  // "\tKey:" then "\t\titem" lines, in order

    // The field's text, or nullptr when the section does not show it.
    const std::string* Field(const std::string& key) const;
    // The list's items (empty when the section shows none).
    const std::vector<std::string>& List(const std::string& key) const;
    bool ListHas(const std::string& key, const std::string& item) const;
};

std::vector<ReferenceStructure> ReadReference(const std::string& path);

// The six real tables (NAME.bin with NAME.dmidecode.txt in the test data).
const std::vector<std::string>& RealTableNames();

}  // namespace smbiostest
