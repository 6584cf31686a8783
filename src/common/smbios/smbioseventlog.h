#pragma once

class SmbiosStringTable;
class SmbiosStruct;
class XmlObject;

// The system event log's description (type 15; the log itself is not read) and the
// built-in pointing device (type 21).
void DecodeSystemEventLog(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeBuiltInPointingDevice(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
