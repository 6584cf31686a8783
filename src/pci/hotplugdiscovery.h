#pragma once

class XmlObject;

// Appends to element a "structure" named "HOTPLUGPCISLOT" listing each slot of the
// hot-plug data file as "Controller C - Physical Slot P"; nothing without the file.
void AppendHotplugSlotSummary(XmlObject& element);
