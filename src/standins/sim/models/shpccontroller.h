#pragma once
#include <cstdint>
#include <vector>

#include "standins/linux/hardwareaccess.h"

class SimMachine;

// What an operator would see of one slot of a simulated standard hot-plug controller.
struct ShpcSlotView {
    uint32_t state = 0;      // 1 powered only, 2 enabled, 3 disabled
    uint32_t power = 0;      // power indicator: 1 on, 2 blinking, 3 off
    uint32_t attention = 0;  // attention indicator, the same codes
    bool occupied = false;
    uint32_t commands = 0;  // slot commands the controller carried out on the slot
    uint8_t masks = 0;      // its interrupt and SERR masks, bits 31:24 of its register
};

// The slots of the machine's standard hot-plug controllers, in the order the
// description lists the controllers.
std::vector<std::vector<ShpcSlotView>> ShpcSlotViews(SimMachine& machine);
