#pragma once
#include <cstdint>
#include <span>

#include "common/health/model/metadataregistry.h"

// The event-log catalogue as tables: every class with its record types, every record
// type with its own fields (the header fields are every record type's and not listed).

enum class CatalogueFieldKind { Byte, Word, DoubleWord, Text, Enumeration, Struct };

struct CatalogueField {
    CatalogueFieldKind kind;
    const char* name;  // null for a nested struct, which is named "struct:<number>"
    int structNumber;  // a nested struct's number, unique in the catalogue
    EnumMetaDataImpl* MetaDataRegistry::*enumeration;
    StructMetaDataImpl* MetaDataRegistry::*structType;
    std::uint32_t offset;  // in the event-log entry block
};

struct CatalogueRecordType {
    int code;
    const char* description;
    std::uint32_t firstField, fieldCount;  // a range of CatalogueFields()
};

struct CatalogueClass {
    int number;
    const char* name;
    std::uint32_t firstRecordType, recordTypeCount;  // a range of CatalogueRecordTypes()
};

std::span<const CatalogueField> CatalogueFields();
std::span<const CatalogueRecordType> CatalogueRecordTypes();
std::span<const CatalogueClass> CatalogueClasses();
