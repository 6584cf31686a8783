#pragma once
#include <cstddef>
#include <span>
#include <string>

class XmlObject;

// A run of consecutive codes of a name table, the first of them given.
struct SmbiosNameRun {
    unsigned first;
    std::span<const char* const> names;
};

// A decoder's name table over the codes 0 to Count() - 1: dense (code n is names[n]) or
// made of runs with unnamed codes between them. Names are kept untranslated and only the
// one asked for is translated, so a record costs one lookup per field.
class SmbiosNameTable {
public:
    template <std::size_t N>
    constexpr SmbiosNameTable(const char* const (&names)[N]) : count_(N), dense_(names)
    {}
    constexpr SmbiosNameTable(std::span<const SmbiosNameRun> runs, unsigned count) : count_(count), runs_(runs) {}

    unsigned Count() const { return count_; }
    // The name of the code as the table holds it; "" for an unnamed code or one past the table.
    const char* Find(unsigned code) const;
    // The same name translated (an empty one stays empty).
    std::string Name(unsigned code) const;

private:
    unsigned count_;
    std::span<const char* const> dense_;
    std::span<const SmbiosNameRun> runs_;
};

// The indexed form over a name table: the code's name, or the translated "Undetermined"
// when the code is not below the table's count; raw = the code.
void AddIndexedProperty(XmlObject& record, const std::string& name, const std::string& caption,
                        const SmbiosNameTable& table, unsigned code);
