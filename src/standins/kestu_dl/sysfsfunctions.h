#pragma once
#include <string>
#include <vector>

#include "standins/kestu_dl/summaryfunction.h"

// The PCI functions of domain 0 that Linux lists under root ("devices/DDDD:BB:DD.F"),
// with identifiers from their attribute files, BAR0 from the configuration header, the
// first I/O range from "resource", the slot from root's "slots/N/address" and a caption
// from pci.ids where one is installed.
std::vector<SummaryFunction> ReadSysfsFunctions(const std::string& root = "/sys/bus/pci");
