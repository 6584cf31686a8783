#pragma once

class SmbiosStringTable;
class SmbiosStruct;
class XmlObject;

// Voltage (type 26), temperature (28) and electrical-current (29) probes, one design, and
// cooling devices (27).
void DecodeVoltageProbe(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeCoolingDevice(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeTemperatureProbe(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeElectricalCurrentProbe(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);

// Fills the process-wide probe location and status names once, in the locale of that
// moment.
void InitProbeNames();
