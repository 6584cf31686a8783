/*
 * Turns a decoder's text report into one entry per structure and looks up values in it, so that
 * tests can hold their own decoding against it. Parsing goes line by line and carries the latest
 * key along, since list items follow the key they belong to. The lookups treat a missing key as a
 * normal case and hand out references or pointers into the stored data, which must outlive them.
 */
#include "smbios_reference.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace smbiostest {

const std::string* ReferenceStructure::Field(const std::string& key) const
{
    const auto it = fields.find(key);
    return it == fields.end() ? nullptr : &it->second;
}

const std::vector<std::string>& ReferenceStructure::List(const std::string& key) const
{
    // Static, so that the reference returned for a missing key stays valid after the call.
    static const std::vector<std::string> kNone;
    const auto it = lists.find(key);
    return it == lists.end() ? kNone : it->second;
}

bool ReferenceStructure::ListHas(const std::string& key, const std::string& item) const
{
    const std::vector<std::string>& items = List(key);
    return std::find(items.begin(), items.end(), item) != items.end();
}

const std::vector<std::string>& ReferenceStructure::Repeated(const std::string& key) const
{
    static const std::vector<std::string> kNone;
    const auto it = repeated.find(key);
    return it == repeated.end() ? kNone : it->second;
}

// A path that cannot be opened gives an empty result, because the first getline fails.
std::vector<ReferenceStructure> ReadReference(const std::string& path)
{
    std::vector<ReferenceStructure> sections;
    std::ifstream in(path);
    std::string line;
    std::string listKey;
    while (std::getline(in, line)) {
        // New for each line: a failed match may have filled some of its members already.
        ReferenceStructure s;
        if (std::sscanf(line.c_str(), "Handle 0x%X, DMI type %u, %u bytes", &s.handle, &s.type, &s.length) == 3) {
            sections.push_back(s);
            // Keeps items of the new section from being filed under the previous section's last
            // key.
            listKey.clear();
            continue;
        }
        if (sections.empty() || line.empty() || line[0] != '\t')
            continue;
        // Has to come before the field case: an item line also starts with a tab, and one with a
        // colon in it would be taken for a field.
        if (line.rfind("\t\t", 0) == 0) {
            sections.back().lists[listKey].push_back(line.substr(2));
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        listKey = line.substr(1, colon - 1);
        // "\tVendor: X" has its colon at 7, so the key is the six characters from 1 and the value
        // starts at 9. A line that ends at the colon gets an empty value, and its key collects the
        // items below it.
        const std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
        // A repeated key keeps its last value here and its full sequence in repeated.
        sections.back().fields[listKey] = value;
        sections.back().repeated[listKey].push_back(value);
    }
    return sections;
}

std::vector<const ReferenceStructure*> RecordedStructures(const std::vector<ReferenceStructure>& sections,
                                                          unsigned major, unsigned minor)
{
    const bool before21 = major < 2 || (major == 2 && minor < 1);
    std::vector<const ReferenceStructure*> recorded;
    for (const ReferenceStructure& s : sections) {
        if ((s.type == 5 || s.type == 6) && !before21)
            continue;
        if (s.type == 11 && (!s.Field("String 1") || s.Field("String 2")))
            continue;
        // Points into the caller's vector, which must stay alive and unchanged while the result is
        // in use.
        recorded.push_back(&s);
    }
    return recorded;
}

const std::vector<std::string>& RealTableNames()
{
    static const std::vector<std::string> kNames = {"Asus-UX307LA",         "Gigabyte-GA-MA74GMT-S2",
                                                    "Lenovo-ThinkPad-T480", "Lenovo-ThinkPad-W510",
                                                    "MSI-MS-7816",          "SuperMicro-X9DBL"};
    return kNames;
}

}  // namespace smbiostest
