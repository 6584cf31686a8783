// pcidiag: drives the PCI test component from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "host/hostprogram.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return pcidiag::RunProgram(arguments, std::cout, std::cerr);
}
