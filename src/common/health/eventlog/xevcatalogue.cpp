/*
 * Turns the flat catalogue tables into the tree of classes, record types and properties by which
 * log entries are decoded. BuildXevCatalogue walks the classes, the record types of each and their
 * fields, and feeds them to a SchemaBuilder in that order. Every field becomes a property made of
 * a name, a type taken from the registry and a mapper holding its offset, so the registry's types
 * must be in place before the build.
 */
#include "common/health/eventlog/xevcatalogue.h"

#include "common/foundation/textutil.h"
#include "common/health/eventlog/cataloguetables.h"
#include "common/health/eventlog/schemabuilder.h"
#include "common/health/eventlog/xevmodel.h"
#include "common/health/model/mapper.h"

namespace {

constexpr std::uint32_t kClassOffset = 20, kCodeOffset = 22;

// Enumeration and Struct fields carry a pointer to a registry member, which `r.*` resolves against
// the registry passed in.
MetaData* FieldType(MetaDataRegistry& r, const CatalogueField& f)
{
    switch (f.kind) {
    case CatalogueFieldKind::Byte:
        return r.byteType;
    case CatalogueFieldKind::Word:
        return r.wordType;
    case CatalogueFieldKind::DoubleWord:
        return r.doubleWordType;
    case CatalogueFieldKind::Text:
        return r.stringType;
    case CatalogueFieldKind::Enumeration:
        return r.*f.enumeration;
    case CatalogueFieldKind::Struct:
        return r.*f.structType;
    }
    return nullptr;
}

// Enumeration shares the one-byte mapper with Byte, so an enumerated value is read from a single
// byte at its offset.
Mapper* FieldMapper(const CatalogueField& f)
{
    switch (f.kind) {
    case CatalogueFieldKind::Word:
        return new IntMapper<unsigned short>(f.offset);
    case CatalogueFieldKind::DoubleWord:
        return new IntMapper<unsigned int>(f.offset);
    case CatalogueFieldKind::Text:
        return new StringMapper(f.offset);
    case CatalogueFieldKind::Struct:
        return new StructMapper(f.offset);
    case CatalogueFieldKind::Byte:
    case CatalogueFieldKind::Enumeration:
        break;
    }
    return new IntMapper<unsigned char>(f.offset);
}

// A struct field is named by its number: structNumber 3 gives "struct:3".
std::string FieldName(const CatalogueField& f)
{
    return f.kind == CatalogueFieldKind::Struct ? FormatString("struct:%d", f.structNumber) : f.name;
}

}  // namespace

XevCatalogue BuildXevCatalogue(MetaDataRegistry& registry)
{
    XevCatalogue catalogue;
    {
        // A builder of its own keeps class 0 out of the list that the second builder returns.
        SchemaBuilder unknown(registry);
        unknown.addClass(makeXevClass("Unknown", 0))
            .addRecordType(makeXevRecordType("Unknown", 0))
            .addProperty(makeProperty("Class", registry.byteType, new IntMapper<unsigned char>(kClassOffset)))
            .addProperty(makeProperty("Code", registry.byteType, new IntMapper<unsigned char>(kCodeOffset)));
        catalogue.unknownClass.reset(unknown.classes().front());
        catalogue.defaultRecordType = unknown.recordType();
    }
    SchemaBuilder builder(registry);
    const auto records = CatalogueRecordTypes();
    const auto fields = CatalogueFields();
    for (const CatalogueClass& c : CatalogueClasses()) {
        builder.addClass(makeXevClass(c.name, c.number));
        // Each class names a range of the shared table: firstRecordType 4 with recordTypeCount 3
        // takes entries 4, 5 and 6.
        for (const CatalogueRecordType& t : records.subspan(c.firstRecordType, c.recordTypeCount)) {
            builder.addRecordType(makeXevRecordType(t.description, t.code));
            for (const CatalogueField& f : fields.subspan(t.firstField, t.fieldCount))
                builder.addProperty(makeProperty(FieldName(f), FieldType(registry, f), FieldMapper(f)));
        }
    }
    catalogue.classes = builder.classes();
    return catalogue;
}
