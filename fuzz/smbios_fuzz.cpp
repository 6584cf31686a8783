// Feeds arbitrary bytes to the SMBIOS walker and decoders: input that begins with an entry
// point is taken as a table image whose entry point gives the table's offset in the input
// (the form of a firmware table dump); any other input is walked as a bare table.
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosentrypoint.h"
#include "common/smbios/smbiosversion.h"
#include "common/smbios/smbioswalker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> input(data, size);
    XmlObject root;
    root.SetName("structure");
    if (const std::optional<SmbiosEntryPoint> ep = ParseSmbiosEntryPoint(input)) {
        PrintSmbiosEntryPoint(*ep, root);
        if (ep->tableAddress <= size)
            PrintSmbiosStructTable(*ep, input.subspan(static_cast<std::size_t>(ep->tableAddress)), root);
    } else if (size > 0) {
        // The first byte picks the version the decoders see.
        SetSmbiosVersion(static_cast<uint8_t>(2 + (data[0] >> 7)), data[0] & 0x0Fu);
        PrintSmbiosStructBuffer(input.subspan(1), root);
    }
    (void)root.ToString();
    return 0;
}
