/*
 * Replaces the caption, code and repair text of an error with those of a catalog. LoadErrorCatalog
 * fills the tables of named repairs and messages, then builds device records that refer to them;
 * EnrichError goes from device to test to caption to find the matching entry. The tables hold
 * pointers to translation entries, not text, so the wording is resolved when an error is enriched,
 * and RetargetCatalogEntry has to swap the pointers when an entry is replaced. Until
 * ResetErrorCatalog has run, loading and enriching do nothing.
 */
#include "common/foundation/errorcatalog.h"

#include "common/foundation/catalogfile.h"

#include "common/foundation/pmrerror.h"
#include "common/foundation/xmlobject.h"

namespace {

constexpr const char* kFrontEnd = "frontEnd";

// Process-wide and unguarded: filled before commands run, only read afterwards.
struct ErrorCatalog {
    // Set by ResetErrorCatalog and not cleared again; it tells an empty catalog from one that was
    // never set up.
    bool ready = false;
    std::map<std::string, const TranslationEntry*> repairs;
    std::map<std::string, const TranslationEntry*> messages;
    std::map<std::string, CatalogDeviceRecord> devices;
};

ErrorCatalog& TheCatalog()
{
    static ErrorCatalog catalog;
    return catalog;
}

// A row refers to the translation of text, or to its pending entry until one arrives.
const TranslationEntry* AddRow(std::map<std::string, const TranslationEntry*>& table, const std::string& name,
                               const std::string& text)
{
    if (!TheCatalog().ready)
        return nullptr;
    // Looked up before the translation, so a repeated name does not create a pending entry for
    // text that would not be used.
    const auto found = table.find(name);
    if (found != table.end())
        return found->second;  // the first definition wins
    const TranslationEntry* entry = FindTranslation(text);
    if (!entry)
        entry = FindOrAddPending(text);
    table.emplace(name, entry);
    return entry;
}

const TranslationEntry* FindRow(const std::map<std::string, const TranslationEntry*>& table, const std::string& name)
{
    if (!TheCatalog().ready)
        return nullptr;
    const auto found = table.find(name);
    return found == table.end() ? nullptr : found->second;
}

void Retarget(const TranslationEntry*& ref, const TranslationEntry* newEntry, const TranslationEntry* oldEntry)
{
    // Compares addresses, not texts: only references to that very entry change.
    if (ref == oldEntry)
        ref = newEntry;
}

CatalogTestRecord ReadTest(const XmlObject& test)
{
    CatalogTestRecord record{test.GetAttribute("name", ""), {}};
    for (const XmlObject* error : test.ChildrenNamed("error")) {
        // The names are resolved to pointers here, so a message or repair added later does not
        // reach this entry. An unknown repair stays null and later reads as "".
        CatalogErrorEntry entry{FindCatalogMessage(error->GetAttribute("message", "")),
                                FindRepair(error->GetAttribute("repair", "")), error->GetAttribute("code", "")};
        // Entries are found by their message's English key; without a message there is
        // no key, and such an entry could never match.
        if (entry.message)
            record.errors.try_emplace(entry.message->key, entry);
    }
    return record;
}

CatalogDeviceRecord ReadDevice(const XmlObject& device)
{
    CatalogDeviceRecord record{device.GetAttribute("class", ""), {}};
    for (const XmlObject* test : device.ChildrenNamed("test")) {
        CatalogTestRecord t = ReadTest(*test);
        // The first test of a name wins. The map node builds its key before its value, so the name
        // is copied before t is moved from.
        record.tests.try_emplace(t.name, std::move(t));
    }
    return record;
}

// The add function decides which table receives the rows. A row without text is skipped and does
// not take up its name, so a later row of that name can still define it.
void AddRows(const XmlObject& root, const char* element,
             const TranslationEntry* (*add)(const std::string&, const std::string&))
{
    for (const XmlObject* row : root.ChildrenNamed(element)) {
        const std::string text = row->GetText();
        if (!text.empty())
            add(row->GetAttribute("name", ""), text);
    }
}

}  // namespace

std::string CatalogEntryText(const TranslationEntry* entry)
{
    if (!entry)
        return {};
    // An entry without a translation falls back to its key, the English text.
    return entry->value.empty() ? entry->key : entry->value;
}

// Drops the references and opens the catalog for filling. Record pointers handed out by
// AddCatalogDevice and the find functions are invalid afterwards; the translation entries
// themselves are not freed here.
void ResetErrorCatalog()
{
    ErrorCatalog& c = TheCatalog();
    c.repairs.clear();
    c.messages.clear();
    c.devices.clear();
    c.ready = true;
}

// Adds to what is already loaded, so several domains can be loaded in turn, and for a name defined
// twice the domain loaded first wins. The domain "disk" reads "disk.err.xml".
void LoadErrorCatalog(const std::string& domain)
{
    if (!TheCatalog().ready)
        return;
    XmlObject root;
    if (!LoadCatalogFile(root, domain + ".err.xml"))
        return;
    // All repairs and messages of a file are taken before its devices refer to them.
    AddRows(root, "repair", AddRepair);
    AddRows(root, "message", AddCatalogMessage);
    for (const XmlObject* device : root.ChildrenNamed("device"))
        AddCatalogDevice(ReadDevice(*device));
}

const TranslationEntry* AddRepair(const std::string& name, const std::string& text)
{
    return AddRow(TheCatalog().repairs, name, text);
}

const TranslationEntry* AddCatalogMessage(const std::string& name, const std::string& text)
{
    return AddRow(TheCatalog().messages, name, text);
}

const TranslationEntry* FindRepair(const std::string& name)
{
    return FindRow(TheCatalog().repairs, name);
}

const TranslationEntry* FindCatalogMessage(const std::string& name)
{
    return FindRow(TheCatalog().messages, name);
}

const CatalogDeviceRecord* AddCatalogDevice(CatalogDeviceRecord record)
{
    ErrorCatalog& c = TheCatalog();
    if (!c.ready)
        return nullptr;
    // Copied because the record that holds the name is moved from in the next statement.
    const std::string key = record.deviceClass;
    // For a class already present this returns the existing record and ignores the new one. The
    // address holds until the catalog is reset, since map nodes do not move.
    return &c.devices.try_emplace(key, std::move(record)).first->second;
}

const CatalogDeviceRecord* FindCatalogDevice(const std::string& deviceClass)
{
    const ErrorCatalog& c = TheCatalog();
    if (!c.ready)
        return nullptr;
    const auto found = c.devices.find(deviceClass);
    return found == c.devices.end() ? nullptr : &found->second;
}

const CatalogTestRecord* FindCatalogTest(const CatalogDeviceRecord& device, const std::string& testName)
{
    const auto found = device.tests.find(testName);
    return found == device.tests.end() ? nullptr : &found->second;
}

const CatalogErrorEntry* FindCatalogError(const CatalogTestRecord& test, const std::string& caption)
{
    const auto found = test.errors.find(caption);
    return found == test.errors.end() ? nullptr : &found->second;
}

// Must reach every place that stores an entry pointer: both tables and each error's message and
// repair. The error maps keep the keys they were built with, so captions are still matched against
// the old message's key.
void RetargetCatalogEntry(const TranslationEntry* newEntry, const TranslationEntry* oldEntry)
{
    ErrorCatalog& c = TheCatalog();
    for (auto& row : c.repairs)
        Retarget(row.second, newEntry, oldEntry);
    for (auto& row : c.messages)
        Retarget(row.second, newEntry, oldEntry);
    for (auto& device : c.devices)
        for (auto& test : device.second.tests)
            for (auto& error : test.second.errors) {
                Retarget(error.second.message, newEntry, oldEntry);
                Retarget(error.second.repair, newEntry, oldEntry);
            }
}

void EnrichError(PmrError& error, const std::string& deviceClass, const std::string& testName)
{
    if (!TheCatalog().ready)
        return;
    const CatalogDeviceRecord* device = FindCatalogDevice(deviceClass);
    // The fallback is taken separately at each level. An unknown class uses the "frontEnd" device,
    // and an unknown test uses the "frontEnd" test of the device chosen here. A known class that
    // lacks both tests ends without a change; the "frontEnd" device is not tried for it.
    if (!device)
        device = FindCatalogDevice(kFrontEnd);
    if (!device)
        return;
    const CatalogTestRecord* test = FindCatalogTest(*device, testName);
    if (!test)
        test = FindCatalogTest(*device, kFrontEnd);
    if (!test)
        return;
    // The caption is the search key, so it has to be looked up before it is replaced below. It
    // must equal the English key exactly; a caption already replaced by a differing translation
    // finds nothing under its old key.
    const CatalogErrorEntry* entry = FindCatalogError(*test, error.caption);
    if (!entry)
        return;
    const std::string message = CatalogEntryText(entry->message);
    const std::string repair = CatalogEntryText(entry->repair);
    // Each field is replaced only when the catalog has something for it. An entry with a message
    // and a code but no repair changes the caption and errorCode and keeps the error's own
    // repairAction.
    if (!message.empty())
        error.caption = message;
    if (!entry->code.empty())
        error.errorCode = entry->code;
    if (!repair.empty())
        error.repairAction = repair;
}
