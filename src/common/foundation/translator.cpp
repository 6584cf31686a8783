/*
 * Keeps one process-wide table of translations for the selected locale, filled from XML catalogs
 * and queried by key. InitTranslator has to run first, since loading does nothing before it and
 * lookups find nothing. Keys requested through FindOrAddPending wait in a second table with an
 * empty value; when a catalog later supplies the key, AddTranslation hands over from the waiting
 * entry to the real one.
 */
#include "common/foundation/translator.h"

#include <algorithm>
#include <map>

#include "common/foundation/catalogfile.h"
#include "common/foundation/codepage.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/errorcatalog.h"
#include "common/foundation/xmlobject.h"

namespace {

// Process-wide and unguarded: filled before commands run, only read afterwards.
struct Translator {
    bool initialised = false;
    bool convert = false;
    std::string locale;
    std::map<std::string, TranslationEntry> messages;  // std::map keeps entries in place
    std::map<std::string, TranslationEntry> pending;
};

Translator& TheTranslator()
{
    static Translator translator;
    return translator;
}

// The locale becomes part of a catalog's file name: nothing in it may lead elsewhere.
bool CanNameCatalogFile(const std::string& locale)
{
    // The explicit length 2 puts the NUL into the searched set; a plain literal would end before
    // it.
    return locale.find_first_of(std::string("/\0", 2)) == std::string::npos && locale.find("..") == std::string::npos;
}

void AddTranslation(Translator& t, const std::string& key, const std::string& value)
{
    const auto [it, inserted] = t.messages.try_emplace(key, TranslationEntry{key, value});
    if (!inserted)
        return;  // the first translation of a key wins
    const auto waiting = t.pending.find(key);
    if (waiting == t.pending.end())
        return;
    // The waiting entry's address must be replaced before the erase below destroys that entry.
    RetargetCatalogEntry(&it->second, &waiting->second);
    t.pending.erase(waiting);
}

}  // namespace

bool InitTranslator(const std::string& locale, bool convert)
{
    Translator& t = TheTranslator();
    // Clearing the tables destroys entries whose addresses were given out by FindTranslation and
    // FindOrAddPending, so ResetErrorCatalog follows before anything can use the error catalog
    // again.
    t.pending.clear();
    t.messages.clear();
    t.locale = locale;
    t.convert = t.convert || convert;
    t.initialised = true;
    ResetErrorCatalog();
    // The translator stays initialised even when this fails: Translate still swaps apostrophes,
    // and LoadMessageCatalog repeats the check and loads nothing.
    if (!CanNameCatalogFile(locale)) {
        LogMessage("The locale \"%s\" cannot name a message catalog: its texts stay untranslated\n", locale.c_str());
        return false;
    }
    return true;
}

void LoadMessageDomain(const std::string& domain)
{
    LoadMessageCatalog(domain);
    LoadErrorCatalog(domain);
}

void LoadMessageCatalog(const std::string& domain)
{
    Translator& t = TheTranslator();
    if (!t.initialised || !CanNameCatalogFile(t.locale))
        return;
    XmlObject catalog;
    if (!LoadCatalogFile(catalog, domain + "." + t.locale + ".xml"))
        return;
    for (auto child = catalog.ChildrenBegin(); child != catalog.ChildrenEnd(); ++child) {
        const std::string key = child->GetValue("key", "", false);
        std::string value = child->GetValue("value", "", false);
        if (t.convert)
            value = Utf8ToShiftJis(value);
        // The check follows the conversion, so a value that converts to nothing is skipped too.
        // Skipping leaves the key free for a catalog loaded later, as an entry once added is not
        // replaced.
        if (key.empty() || value.empty())
            continue;
        AddTranslation(t, key, value);
    }
}

std::string Translate(const std::string& key)
{
    const Translator& t = TheTranslator();
    if (!t.initialised)
        return key;
    const auto found = t.messages.find(key);
    std::string text = found == t.messages.end() ? key : found->second.value;
    // This also applies to a key without translation, so "can't" comes back as "can`t".
    // FindTranslation returns the stored value with its apostrophes.
    std::replace(text.begin(), text.end(), '\'', '`');
    return text;
}

const TranslationEntry* FindTranslation(const std::string& key)
{
    const Translator& t = TheTranslator();
    if (!t.initialised)
        return nullptr;
    const auto found = t.messages.find(key);
    return found == t.messages.end() ? nullptr : &found->second;
}

const TranslationEntry* FindOrAddPending(const std::string& key)
{
    Translator& t = TheTranslator();
    if (!t.initialised)
        return nullptr;
    // A repeated request gets the same entry. The messages table is not consulted, so a caller
    // wanting an existing translation asks FindTranslation first.
    return &t.pending.try_emplace(key, TranslationEntry{key, ""}).first->second;
}

std::string GetLocale()
{
    return TheTranslator().locale;
}

bool IsTranslatorInitialized()
{
    return TheTranslator().initialised;
}
