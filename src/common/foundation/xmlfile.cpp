// XmlObject's files: plain, scrambled and record files, read whole under the
// whole-file lock and replaced atomically when written.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "common/foundation/debuglog.h"
#include "common/foundation/filelock.h"
#include "common/foundation/regularfile.h"
#include "common/foundation/replacefile.h"
#include "common/foundation/scramble.h"
#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"

namespace {

// The file's text up to its first zero byte, read under the lock; none when the file
// cannot be opened or read, is not a regular file (said in the log), or holds no text.
std::optional<std::string> ReadFileText(const std::string& path)
{
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        if (errno == ENOTSUP || errno == EISDIR)
            LogMessage("%s is not a regular file, not read\n", path.c_str());
        return std::nullopt;
    }
    const bool locked = lockWholeFile(fd);
    std::string content;
    const bool ok = ReadToEnd(fd, content);
    if (locked)
        unlockWholeFile(fd);
    close(fd);
    if (!ok)
        return std::nullopt;
    content.resize(std::strlen(content.c_str()));
    if (content.empty())
        return std::nullopt;
    return content;
}

void DropTrailingBlanks(std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    text.resize(end);
}

// The scrambled form of text, or none when some byte would be stored as zero.
std::optional<std::string> Encode(std::string text, bool scrambled)
{
    if (!scrambled)
        return text;
    if (!CanScramble(text))
        return std::nullopt;
    Scramble(text.data());
    return text;
}

// Passes over one record in skip mode; null when no further element begins.
const char* SkipRecord(const char* pos)
{
    if (*pos == '\0')
        return nullptr;
    XmlObject scratch;
    return scratch.Parse(pos, nullptr, false, true);
}

// The position of record `count` (after passing over the ones before it), or null.
const char* SkipRecords(const char* pos, int count)
{
    for (int n = 0; n < count && pos; ++n)
        pos = SkipRecord(pos);
    return pos;
}

// The index form: every record (or only record `record`) with its name, attributes
// and instructions; false when no record was added.
bool ReadIndex(XmlObject& index, const char* pos, int record)
{
    index.SetName("xmlIndex");
    for (int n = 0; *pos != '\0'; ++n) {
        XmlObject entry;
        const char* next = entry.Parse(pos, nullptr, false, true);
        if (!next)
            break;
        if (record < 0 || n == record) {
            index.AddChild(std::move(entry));
            if (record >= 0)
                return true;
        }
        pos = next;
    }
    return record < 0 && index.ChildrenBegin() != index.ChildrenEnd();
}

}  // namespace

bool XmlObject::Load(const std::string& path, bool scrambled, bool indexOnly, int record)
{
    std::optional<std::string> text = ReadFileText(path);
    if (!text)
        return false;
    Clear();
    parent_ = nullptr;
    if (scrambled)
        Descramble(text->data());
    DropTrailingBlanks(*text);
    if (indexOnly)
        return ReadIndex(*this, text->c_str(), record);
    const char* pos = SkipRecords(text->c_str(), record);
    if (!pos || (record >= 0 && *pos == '\0'))
        return false;
    const char* end = Parse(pos, nullptr, false, false);
    return record < 0 || end != nullptr;
}

bool XmlObject::Save(const std::string& path, bool scrambled) const
{
    const std::optional<std::string> bytes = Encode(ToString(), scrambled);
    return bytes && ReplaceFileContents(path, *bytes);
}

bool XmlObject::RemoveRecord(const std::string& path, int record, bool scrambled)
{
    std::optional<std::string> text = ReadFileText(path);
    if (!text || record < 0)
        return false;
    if (scrambled)
        Descramble(text->data());
    text->resize(std::strlen(text->c_str()));
    const char* base = text->c_str();
    const char* pos = SkipRecords(base, record);
    if (!pos)
        return false;
    while (IsBlank(*pos))
        ++pos;  // blanks before the record stay
    const char* end = SkipRecord(pos);
    if (!end)
        return false;
    while (IsBlank(*end))
        ++end;  // blanks after it go with it
    const std::size_t from = static_cast<std::size_t>(pos - base);
    text->erase(from, static_cast<std::size_t>(end - pos));
    const std::optional<std::string> bytes = Encode(*text, scrambled);
    return bytes && ReplaceFileContents(path, *bytes);
}
