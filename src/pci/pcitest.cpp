/*
 * Raises PCI test failures as PmrError with only a caption filled.
 */
#include "pci/pcitest.h"

#include "common/foundation/pmrerror.h"

void FailPciTest(const std::string& caption)
{
    throw PmrError(caption, "", "");
}
