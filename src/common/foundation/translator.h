#pragma once
#include <string>

// One translation: the English key and its translated value. The error catalog keeps
// pointers to entries, so an entry stays at one address while its table holds it.
struct TranslationEntry {
    std::string key;
    std::string value;
};

// Selects the locale and discards every catalog loaded so far (error catalogs too).
// The locale becomes part of message catalogs' file names: one holding "/", ".." or a
// NUL names no catalog (false), so its texts stay untranslated; error catalogs load for
// every locale. convert=true makes later loads convert values from UTF-8 to code page
// 932; it is never switched off again.
bool InitTranslator(const std::string& locale, bool convert = false);

// The message catalog "<domain>.<locale>.xml", then the error catalog
// "<domain>.err.xml", both from the current directory. Nothing before InitTranslator.
void LoadMessageDomain(const std::string& domain);
void LoadMessageCatalog(const std::string& domain);

// The translation of key, or key itself. Once a locale is selected every apostrophe of
// the result is replaced by a backquote; before that the key comes back unchanged.
std::string Translate(const std::string& key);

const TranslationEntry* FindTranslation(const std::string& key);   // null when none
const TranslationEntry* FindOrAddPending(const std::string& key);  // null before init
std::string GetLocale();
bool IsTranslatorInitialized();
