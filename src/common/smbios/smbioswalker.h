#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

class XmlObject;
struct SmbiosEntryPoint;

// Decodes the structure at table[offset] into the parent with the decoder of its type and
// answers where the next structure begins. The walk ends (the answer is table.size())
// after the end-of-table structure (type 127), and without decoding anything when the
// bytes there are not a whole structure; the reason is logged.
std::size_t PrintSmbiosStruct(std::span<const uint8_t> table, std::size_t offset, XmlObject& parent);

// The table an entry point describes: a 2.x table up to its structure count, every table
// up to its length.
void PrintSmbiosStructTable(const SmbiosEntryPoint& entryPoint, std::span<const uint8_t> table, XmlObject& parent);

// A table without an entry point (from the firmware-table provider): to its end.
void PrintSmbiosStructBuffer(std::span<const uint8_t> buffer, XmlObject& parent);
