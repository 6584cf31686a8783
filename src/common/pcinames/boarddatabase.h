#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/foundation/xmlobject.h"

// The PCI board databases allboards.xml and pciboards.xml: root "NxBoardList" with the
// sections "PCI" and "Controllers" of "dev" elements keyed by "id" (upper-case hex, four
// digits per 16-bit id: vendor, device, subsystem vendor, subsystem). Each lookup loads
// its database again, first from the system directory, then from the current one.

struct BoardIds {
    std::uint16_t vendor = 0;
    std::uint16_t device = 0;
    std::uint16_t subVendor = 0;
    std::uint16_t subsystem = 0;
};

// The database tree: the first search path whose file loads with the root "NxBoardList"
// (letter case counting); when none does, what the last attempt left. A copy, taken under
// the database's mutex.
XmlObject LoadAllBoards();
XmlObject LoadPciBoards();
// The same over given paths (the system's own are "/veltro/utils/NAME", "./NAME").
XmlObject LoadBoardDatabase(const std::vector<std::string>& paths);
// Where the process-wide lookups look first; "/veltro/utils" unless a test moves it.
void SetBoardDatabaseSystemDirectory(const std::string& directory);

// The property's text under the sixteen-digit id, else under the eight-digit one; true
// when it is not empty. A property name that is not a plain element name finds nothing.
bool GetBoardProperty(const std::string& property, std::string& text, const BoardIds& ids, bool fromAllBoards);
bool GetBoardPropertyAny(const std::string& property, std::string& text, const BoardIds& ids);
bool BoardPropertyIn(const XmlObject& database, const std::string& property, std::string& text, const BoardIds& ids);

// The "name" of the board in "PCI" (sixteen digits) when a subsystem id is set, else in
// "Controllers" (eight digits); the id compared letter case counting.
bool dvmGetControllerName(const BoardIds& ids, std::string& name);
bool ControllerNameIn(const XmlObject& database, const BoardIds& ids, std::string& name);

// The error-reporting switches of the board (atoi of each child, 0 when missing).
struct BoardErrorSupport {
    std::uint8_t hardware = 0;
    std::uint8_t format = 0;
    std::uint8_t predictiveFailure = 0;
};
bool GetBoardErrorSupport(std::uint32_t boardId, BoardErrorSupport& support);
bool dvmGetPciBoardErrorSupport(std::uint32_t boardId, BoardErrorSupport& support);
bool BoardErrorSupportIn(const XmlObject& database, std::uint32_t boardId, BoardErrorSupport& support);

// The "description" the sibling library's PCI summary gives the first function with the
// ids; only while the kernel driver is not open.
bool dvmGetPciDescription(std::uint16_t vendor, std::uint16_t device, std::string& text);
bool dvmGetPciDescriptionFull(const BoardIds& ids, std::string& text);
// full: all four ids must match, else vendor and device.
bool SummaryDescriptionIn(const XmlObject& summary, const BoardIds& ids, bool full, std::string& text);

// Board names from the databases, falling back to the summary's description.
bool dvmGetBoardNameById(std::uint16_t vendor, std::uint16_t device, std::string& text, bool fromAllBoards);
bool dvmGetBoardNameBySubsystem(const BoardIds& ids, std::string& text, bool fromAllBoards);
bool dvmGetBoardDescription(std::string& text, const BoardIds& ids);
