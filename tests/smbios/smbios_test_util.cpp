/*
 * Builds SMBIOS structures as raw bytes, runs them through the real walker, and reads the
 * resulting XML tree for the tests. Structure, Fields and Put make the input; Decode sets the
 * table version and walks it; the remaining query helpers pick records, properties and attributes
 * out of the result. The version is state shared by the whole process, so each decode sets it
 * again. The queries return pointers into the tree they are given, which must outlive them.
 */
#include "smbios_test_util.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/smbios/smbiosversion.h"
#include "common/smbios/smbioswalker.h"
#include "testpaths.h"

namespace smbiostest {

// The length byte covers header and fields but not the strings, so fields can hold at most 251
// bytes before it wraps. Strings must not be empty, because an empty one would read as the end of
// the set.
std::vector<uint8_t> Structure(uint8_t type, uint16_t handle, const std::vector<uint8_t>& fields,
                               const std::vector<std::string>& strings)
{
    // Appended byte by byte: g++ 12 misreads range inserts into a short vector as overflows.
    std::vector<uint8_t> bytes = {type, static_cast<uint8_t>(4 + fields.size()), static_cast<uint8_t>(handle & 0xFF),
                                  static_cast<uint8_t>(handle >> 8)};
    for (uint8_t byte : fields)
        bytes.push_back(byte);
    for (const std::string& s : strings) {
        for (char c : s)
            bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(0);
    }
    // Each string brings its own zero and one more closes the set. Without strings that closing
    // zero would stand alone, so another is added: Structure(40, 1, {}) is 28 04 01 00 00 00.
    if (strings.empty())
        bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::vector<uint8_t> Fields(std::size_t length)
{
    // A length below 4 would wrap, as the subtraction is unsigned.
    return std::vector<uint8_t>(length - 4, 0);
}

void Put(std::vector<uint8_t>& fields, std::size_t offset, uint64_t value, int width)
{
    // Put(f, 6, 0x1234, 2) writes 0x34 to f[2] and 0x12 to f[3]. The bounds check in at() throws
    // for an offset inside the header or a value that runs past the fields.
    for (int i = 0; i < width; ++i)
        fields.at(offset - 4 + static_cast<std::size_t>(i)) = static_cast<uint8_t>(value >> (8 * i));
}

XmlObject Decode(const std::vector<uint8_t>& table, uint8_t major, uint8_t minor)
{
    // This must come before the walk, since the decoders choose properties and byte order by
    // version.
    SetSmbiosVersion(major, minor);
    XmlObject root;
    root.SetName("structure");
    PrintSmbiosStructBuffer(table, root);
    return root;
}

XmlObject DecodeRecord(const std::vector<uint8_t>& bytes, uint8_t major, uint8_t minor)
{
    const XmlObject root = Decode(bytes, major, minor);
    const std::vector<const XmlObject*> records = Records(root);
    // EXPECT is used because a fatal assertion cannot leave a function that returns a value. The
    // record is returned as a copy, as root ends with this call.
    EXPECT_EQ(records.size(), 1u);
    return records.size() == 1 ? *records[0] : XmlObject();
}

std::vector<const XmlObject*> Records(const XmlObject& root)
{
    std::vector<const XmlObject*> records;
    for (const XmlObject* child : root.ChildrenNamed("structure"))
        records.push_back(child);
    return records;
}

std::vector<const XmlObject*> Properties(const XmlObject& element, const std::string& name)
{
    std::vector<const XmlObject*> found;
    for (const XmlObject* child : element.ChildrenNamed("property")) {
        if (child->GetAttribute("name") == name)
            found.push_back(child);
    }
    return found;
}

std::string Value(const XmlObject& element, const std::string& name, const std::string& attribute)
{
    const std::vector<const XmlObject*> found = Properties(element, name);
    // The bracketed markers make a failed comparison say what went wrong, and keep a missing
    // property apart from one with an empty value.
    if (found.empty())
        return "<absent>";
    if (found.size() > 1)
        return "<several>";
    return found[0]->GetAttribute(attribute, "<no attribute>");
}

std::vector<std::string> PropertyValues(const XmlObject& element, const std::string& name, const std::string& attribute)
{
    std::vector<std::string> values;
    for (const XmlObject* p : Properties(element, name))
        values.push_back(p->GetAttribute(attribute));
    return values;
}

std::vector<std::string> RootChildren(const XmlObject& root)
{
    std::vector<std::string> names;
    // Goes over all children, not just records, so that error elements and their place among the
    // records show up too.
    for (auto it = root.ChildrenBegin(); it != root.ChildrenEnd(); ++it)
        names.push_back(it->GetName() == "structure" ? it->GetAttribute("name") : it->GetName() + ":" + it->GetText());
    return names;
}

std::vector<std::string> PropertyNames(const XmlObject& element)
{
    std::vector<std::string> names;
    for (const XmlObject* child : element.ChildrenNamed("property"))
        names.push_back(child->GetAttribute("name"));
    return names;
}

void ExpectPropertyValues(const PropertyCase& c)
{
    EXPECT_EQ(PropertyValues(DecodeRecord(c.bytes, 2, c.minor), c.property), c.values) << c.what;
}

void EnterScratchDirectory(const std::string& name)
{
    // The process id keeps test programs running at the same time apart. A directory left by an
    // earlier process with the same id is removed first.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
}

std::string TestDataDir()
{
    // The leading :: is needed: without it the name would find this function, which takes no
    // argument.
    return ::TestDataDir("smbios");
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty vector and no error, so callers have to check
    // for that.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace smbiostest
