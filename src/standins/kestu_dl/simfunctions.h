#pragma once
#include <vector>

#include "standins/kestu_dl/summaryfunction.h"

class SimMachine;

// The functions of domain 0 of a simulated machine, read from their configuration bytes.
std::vector<SummaryFunction> ReadSimFunctions(SimMachine& machine);
