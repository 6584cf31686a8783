#include "pci/pcisummary.h"

#include "common/foundation/xmlobject.h"

XmlObject& ProcessPciSummary()
{
    static XmlObject summary;
    return summary;
}
