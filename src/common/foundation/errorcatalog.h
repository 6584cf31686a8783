#pragma once
#include <map>
#include <string>

#include "common/foundation/translator.h"

class PmrError;

// The error catalog: per device class and test, the errors whose caption (an English
// message) maps to a better caption, an error code and a repair action. Messages and
// repairs refer to translation entries (or pending entries until a translation
// arrives), so they follow the locale's message catalogs.

struct CatalogErrorEntry {
    const TranslationEntry* message = nullptr;  // absent when its name was not defined
    const TranslationEntry* repair = nullptr;
    std::string code;
};

struct CatalogTestRecord {
    std::string name;
    std::map<std::string, CatalogErrorEntry> errors;  // by the message's English key
};

struct CatalogDeviceRecord {
    std::string deviceClass;
    std::map<std::string, CatalogTestRecord> tests;  // by test name
};

// The text an entry yields: empty when absent, else its value, else its key.
std::string CatalogEntryText(const TranslationEntry* entry);

void ResetErrorCatalog();                          // empties the catalog and makes it ready (InitTranslator)
void LoadErrorCatalog(const std::string& domain);  // "<domain>.err.xml"

const TranslationEntry* AddRepair(const std::string& name, const std::string& text);
const TranslationEntry* AddCatalogMessage(const std::string& name, const std::string& text);
const TranslationEntry* FindRepair(const std::string& name);
const TranslationEntry* FindCatalogMessage(const std::string& name);

// Adds the record unless its class is present; returns the record held by the table.
const CatalogDeviceRecord* AddCatalogDevice(CatalogDeviceRecord record);
const CatalogDeviceRecord* FindCatalogDevice(const std::string& deviceClass);
const CatalogTestRecord* FindCatalogTest(const CatalogDeviceRecord& device, const std::string& testName);
const CatalogErrorEntry* FindCatalogError(const CatalogTestRecord& test, const std::string& caption);

// Every reference to oldEntry refers to newEntry from now on.
void RetargetCatalogEntry(const TranslationEntry* newEntry, const TranslationEntry* oldEntry);

// Looks up deviceClass (else "frontEnd"), then testName (else "frontEnd" in that
// device), then the error's caption, and takes the entry's non-empty values.
void EnrichError(PmrError& error, const std::string& deviceClass, const std::string& testName);
