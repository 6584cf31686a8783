/*
 * Looks codes up in dense or run-based name tables and translates only the name found, before it
 * goes into a record as a property.
 */
#include "common/smbios/smbiosnames.h"

#include "common/foundation/translator.h"
#include "common/smbios/smbiosproperty.h"

const char* SmbiosNameTable::Find(unsigned code) const
{
    if (code >= count_)
        return "";
    if (code < dense_.size())
        return dense_[code];
    for (const SmbiosNameRun& run : runs_) {
        // Testing code >= run.first first keeps the unsigned subtraction from wrapping; with first
        // 16 and three names, codes 16 to 18 match.
        if (code >= run.first && code - run.first < run.names.size())
            return run.names[code - run.first];
    }
    return "";
}

std::string SmbiosNameTable::Name(unsigned code) const
{
    const char* name = Find(code);
    return *name ? Translate(name) : std::string();
}

void AddIndexedProperty(XmlObject& record, const std::string& name, const std::string& caption,
                        const SmbiosNameTable& table, unsigned code)
{
    const std::string value = code < table.Count() ? table.Name(code) : Translate("Undetermined");
    AddSmbiosProperty(record, name, caption, value, code);
}
