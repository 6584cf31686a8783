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
    std::map<std::string, std::string> fields;                 // "\tKey: value"
    std::map<std::string, std::vector<std::string>> lists;     // "\tKey:" then "\t\titem" lines, in order
    std::map<std::string, std::vector<std::string>> repeated;  // every "\tKey: value" of a key, in order

    // The field's text, or nullptr when the section does not show it.
    const std::string* Field(const std::string& key) const;
    // The list's items (empty when the section shows none).
    const std::vector<std::string>& List(const std::string& key) const;
    bool ListHas(const std::string& key, const std::string& item) const;
    // Every value of a key the section repeats (one per on-board device, for instance).
    const std::vector<std::string>& Repeated(const std::string& key) const;
};

std::vector<ReferenceStructure> ReadReference(const std::string& path);

// The sections whose structures get a record in a table of that version: memory
// controllers and modules only before 2.1, OEM strings only when there is exactly one.
std::vector<const ReferenceStructure*> RecordedStructures(const std::vector<ReferenceStructure>& sections,
                                                          unsigned major, unsigned minor);

// The six real tables (NAME.bin with NAME.dmidecode.txt in the test data).
const std::vector<std::string>& RealTableNames();

}  // namespace smbiostest
