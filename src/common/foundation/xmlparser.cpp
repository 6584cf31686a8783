#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/foundation/debuglog.h"
#include "common/foundation/textutil.h"
#include "common/foundation/xmlattributeindex.h"
#include "common/foundation/xmlchars.h"
#include "common/foundation/xmlescape.h"
#include "common/foundation/xmlobject.h"
#include "common/foundation/xmlwriter.h"

namespace {

bool IsAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Printable ASCII other than letters, digits and the blank ("_" and ":" included).
bool IsAsciiPunct(unsigned char c)
{
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

bool StartsNoCase(const char* text, std::string_view prefix)
{
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (toLowerAscii(text[i]) != prefix[i])
            return false;
    }
    return true;
}

// Element and attribute names: the first byte must be neither an ASCII digit nor
// punctuation, and the name must not be "xml". An empty name passes.
bool IsValidName(std::string_view name)
{
    if (name.empty())
        return true;
    const auto first = static_cast<unsigned char>(name[0]);
    if (IsAsciiDigit(first) || IsAsciiPunct(first))
        return false;
    return !(name.size() == 3 && StartsNoCase(name.data(), "xml"));
}

// Byte classes of the scanner. Comment markers start with "<" or "-", so every fast
// loop stops at those and lets Next decide.
enum : unsigned char { kEnd = 1, kMarker = 2, kGt = 4, kBlank = 8, kEq = 16, kQuote = 32 };

constexpr std::array<unsigned char, 256> MakeScanClasses()
{
    std::array<unsigned char, 256> classes{};
    classes['\0'] = kEnd;
    classes['<'] = kMarker;
    classes['-'] = kMarker;
    classes['>'] = kGt;
    for (unsigned char c : {'\t', '\n', '\r', ' '})
        classes[c] = kBlank;
    classes['='] = kEq;
    classes['"'] = kQuote;
    classes['\''] = kQuote;
    return classes;
}

constexpr std::array<unsigned char, 256> kScan = MakeScanClasses();

unsigned char ClassOf(const char* p)
{
    return kScan[static_cast<unsigned char>(*p)];
}

}  // namespace

// One parse. Everything it keeps lives here, so parses share nothing. Elements are
// parsed in place (a child is created in its parent's list before its text is read)
// and nesting is an explicit stack of frames, so any depth is parsed without recursion.
class XmlParser {
public:
    XmlParser(const char* start, bool noNameTest, bool skip) : start_(start), noNameTest_(noNameTest), skip_(skip) {}

    const char* Run(XmlObject& top, const char* p, bool nested)
    {
        frames_.push_back({&top, p});
        const Opened opened = Open(p, nested);
        if (opened == Opened::None)
            return nullptr;
        if (opened == Opened::Complete)
            return p;
        for (;;) {
            if (!Next(p))
                Fail(p, "Missing end tag: " + frames_.back().element->name_);
            if (*p == '<') {
                TakeText(p);
                if (p[1] == '/' ? CloseByEndTag(p) : OpenChild(p))
                    return p;
            } else if (*p == '>') {
                ++p;
                if (p[-2] == '/' && Finish())
                    return p;
            } else {
                ReadCharacterData(p);
            }
        }
    }

private:
    enum class Opened { None, Complete, Content };

    struct Frame {
        XmlObject* element;
        const char* begin;  // where the element's parse began, for the debug log
        const char* runStart = nullptr;
        bool runHasText = false;
        bool textTaken = false;
    };

    // Passes over comment markers and commented text; false at the end of the text or
    // at limit. Markers nest and "-->" counts down below zero too.
    bool Next(const char*& p, const char* limit = nullptr)
    {
        for (;;) {
            if (p == limit || *p == '\0')
                return false;
            if (p[0] == '<' && p[1] == '!' && p[2] == '-' && p[3] == '-') {
                ++commentDepth_;
                p += 4;
            } else if (p[0] == '-' && p[1] == '-' && p[2] == '>') {
                --commentDepth_;
                p += 3;
            } else if (commentDepth_ > 0) {
                ++p;
            } else {
                return true;
            }
        }
    }

    void SkipBlanks(const char*& p, const char* limit = nullptr)
    {
        while (Next(p, limit) && IsXmlSpace(static_cast<unsigned char>(*p)))
            ++p;
    }

    // Moves p to the next character outside comments whose class is in stops (a
    // quote only when it is `quote`); false at the end of the text or at limit.
    bool ScanUntil(const char*& p, const char* limit, unsigned char stops, char quote = '\0')
    {
        for (;;) {
            if (limit == nullptr) {
                while ((ClassOf(p) & (stops | kEnd | kMarker)) == 0)
                    ++p;
            }
            if (!Next(p, limit))
                return false;
            const unsigned char found = ClassOf(p) & stops;
            if (found != 0 && (found != kQuote || *p == quote))
                return true;
            ++p;
        }
    }

    XmlObject& Current() { return *frames_.back().element; }

    // Instructions, the declaration and the start tag of the current frame's element.
    Opened Open(const char*& p, bool nested)
    {
        for (;;) {
            SkipBlanks(p);
            if (*p == '\0')
                return Opened::None;
            if (*p != '<')
                Fail(p, "Left angle bracket character expected");
            if (p[1] != '?')
                break;
            ReadInstruction(p);
        }
        ++p;
        ReadTagName(p);
        if (skip_ && nested)
            PassOverAttributes(p);
        else
            ReadAttributes(p, nullptr, !noNameTest_);
        ++p;
        return p[-2] == '/' ? Opened::Complete : Opened::Content;
    }

    void ReadInstruction(const char*& p)
    {
        const char* close = std::strstr(p + 2, "?>");
        if (close == nullptr)
            Fail(p + std::strlen(p), "Missing end tag: <?");
        XmlObject& element = Current();
        if (StartsNoCase(p, "<?xml") && IsXmlSpace(static_cast<unsigned char>(p[5]))) {
            element.DropDeclaration();
            const char* attributes = p + 5;
            ReadAttributes(attributes, close, true);
        } else {
            element.EditInstructions().emplace_back(p, close + 2);
        }
        p = close + 2;
    }

    void ReadTagName(const char*& p)
    {
        SkipBlanks(p);
        const char* start = p;
        ScanUntil(p, nullptr, kBlank | kGt);
        const char* end = p;
        if (*p == '>' && end > start && end[-1] == '/')
            --end;
        XmlObject& element = Current();
        element.name_.assign(start, end);
        if (*p == '\0')
            Fail(p, "Missing end tag: " + element.name_);
        if (!IsValidName(element.name_))
            Fail(p, *p == '>' ? std::string("Invalid tag name") : "Invalid tag name: " + element.name_);
    }

    void PassOverAttributes(const char*& p)
    {
        ScanUntil(p, nullptr, kGt);
        if (*p == '\0')
            Fail(p, "Missing end tag: " + Current().name_);
    }

    // Attributes up to the ">" of a start tag, or up to limit (a declaration's "?>").
    // The first ">" ends a start tag wherever it stands, inside a quoted value too.
    void ReadAttributes(const char*& p, const char* limit, bool testNames)
    {
        XmlObject& element = Current();
        if (limit == nullptr)
            ReserveAttributes(element, p);
        xmlattributes::Index index(limit == nullptr ? element.attributes_ : element.EditDeclaration());
        const unsigned char tagEnd = limit == nullptr ? kGt : 0;
        const auto ended = [&] {
            if (p == limit)
                return true;
            if (*p == '\0')
                Fail(p, "Missing end tag: " + element.name_);
            return limit == nullptr && *p == '>';
        };
        for (;;) {
            while (Next(p, limit) && (IsXmlSpace(static_cast<unsigned char>(*p)) || *p == '/'))
                ++p;
            if (ended())
                return;
            const char* nameStart = p;
            ScanUntil(p, limit, kBlank | kEq | tagEnd);
            const std::string_view name(nameStart, static_cast<std::size_t>(p - nameStart));
            if (*p == '\0')
                Fail(p, "Missing end tag: " + element.name_);
            if (testNames && !IsValidName(name))
                Fail(p, "Invalid attribute name: " + std::string(name));
            SkipBlanks(p, limit);
            if (ended())
                return;  // a name without "=" at the end of the tag is dropped
            if (*p != '=')
                Fail(p, "Equal chracter expected: " + std::string(1, *p) + " attribute value: " + std::string(name) +
                            " tag value: " + element.name_);
            ++p;
            SkipBlanks(p, limit);
            if (*p == '\0')
                Fail(p, "Missing end tag: " + element.name_);
            if (*p != '"' && *p != '\'')
                Fail(p, "Single or double quote expected: " + std::string(1, *p) + " attribute: " + std::string(name) +
                            " tag value: " + element.name_ + "\n\n\n");
            const char quote = *p++;
            const char* valueStart = p;
            ScanUntil(p, limit, kQuote | tagEnd, quote);
            if (ended())
                return;  // the value never closed: it is lost with the rest of the tag
            const std::string_view value = Decoded(valueStart, p);
            index.Set(name, limit == nullptr ? CutAtNonXmlChar(value) : value);
            ++p;
        }
    }

    // Room for as many attributes as the start tag at p has "=" signs (an upper bound)
    // and for the tag's length in bytes (names and values with their terminators take
    // no more), so a parsed element's attributes take one allocation; the count is
    // capped, so a tag whose values are full of "=" reserves little, and a longer list
    // grows as usual.
    static void ReserveAttributes(XmlObject& element, const char* p)
    {
        constexpr std::size_t kMostReserved = 32;
        const char* gt = std::strchr(p, '>');
        if (gt == nullptr)
            return;
        std::size_t count = 0;
        for (const char* c = p; count < kMostReserved; ++c, ++count) {
            c = static_cast<const char*>(std::memchr(c, '=', static_cast<std::size_t>(gt - c)));
            if (c == nullptr)
                break;
        }
        if (count != 0)
            element.attributes_.Reserve(count, static_cast<std::size_t>(gt - p));
    }

    // The text from begin to end itself when it holds no entity reference, else its
    // decoded copy in value_.
    std::string_view Decoded(const char* begin, const char* end)
    {
        const std::string_view raw(begin, static_cast<std::size_t>(end - begin));
        if (raw.find('&') == std::string_view::npos)
            return raw;
        DecodeEntitiesInto(value_, raw);
        return value_;
    }

    // p at a character of content outside comments: passes over it and the plain
    // characters after it, noting where the run began and whether it holds a non-blank.
    void ReadCharacterData(const char*& p)
    {
        Frame& frame = frames_.back();
        if (frame.runStart == nullptr)
            frame.runStart = p;
        constexpr unsigned char stops = kEnd | kMarker | kGt;
        const char* c = p + 1;
        if (!frame.runHasText && IsXmlSpace(static_cast<unsigned char>(*p))) {
            while ((ClassOf(c) & kBlank) != 0)
                ++c;
            frame.runHasText = (ClassOf(c) & stops) == 0;
        } else {
            frame.runHasText = true;
        }
        // Text runs can be long: the library's scan for the stops beats a byte loop.
        if ((ClassOf(c) & stops) == 0)
            c += std::strcspn(c, "<->");
        p = c;
    }

    // At a "<": the first run of character data holding a non-blank becomes the text.
    void TakeText(const char* p)
    {
        Frame& frame = frames_.back();
        if (!skip_ && frame.runHasText && !frame.textTaken) {
            DecodeEntitiesInto(frame.element->EditText(),
                               std::string_view(frame.runStart, static_cast<std::size_t>(p - frame.runStart)));
            frame.textTaken = true;
        }
        frame.runStart = nullptr;
        frame.runHasText = false;
    }

    // p at "</"; the name in the end tag is not compared. True when the parse is done.
    bool CloseByEndTag(const char*& p)
    {
        p += 2;
        if (!ScanUntil(p, nullptr, kGt))
            Fail(p, "Missing Right Angle Bracket Character");
        ++p;
        return Finish();
    }

    // p at a "<" that opens a child. True when the parse is done.
    bool OpenChild(const char*& p)
    {
        XmlObject& parent = Current();
        XmlObject& child = parent.children_.emplace_back();
        child.parent_ = &parent;
        child.depth_ = parent.depth_ + 1;
        frames_.push_back({&child, p});
        switch (Open(p, true)) {
        case Opened::None:
            frames_.pop_back();
            parent.children_.pop_back();
            Fail(p, "Missing end tag: " + parent.name_);
        case Opened::Complete:
            return Finish();
        case Opened::Content:
            break;
        }
        return false;
    }

    // The current element is complete. True when it is the top element.
    bool Finish()
    {
        XmlObject& done = Current();
        frames_.pop_back();
        if (frames_.empty())
            return true;
        done.DropDeclaration();
        if (skip_)
            Current().children_.pop_back();
        return false;
    }

    // Throws the parse error for the character at `at` (the last character when at is
    // the end of the text), showing the element being parsed as built so far. Elements
    // still open below the top one are dropped: only complete children are kept.
    [[noreturn]] void Fail(const char* at, const std::string& message)
    {
        if (*at == '\0' && at > start_)
            --at;
        std::size_t line = 1;
        const char* lineStart = start_;
        for (const char* c = start_; c < at; ++c) {
            if (*c == '\n') {
                ++line;
                lineStart = c + 1;
            }
        }
        std::string text = "XML Parsing Error (line " + std::to_string(line) + ", position " +
                           std::to_string(at - lineStart + 1) + ") " + message;
        WriteXml(text, Current(), true);
        LogMessage("XML:'%s'\n", frames_.back().begin);
        while (frames_.size() > 1) {
            frames_.pop_back();
            Current().children_.pop_back();
        }
        throw std::runtime_error(text);
    }

    const char* start_;
    bool noNameTest_;
    bool skip_;
    int commentDepth_ = 0;
    std::vector<Frame> frames_;
    std::string value_;  // scratch: its decoded value when it holds references
};

const char* XmlObject::Parse(const char* pos, XmlObject* parent, bool noNameTest, bool skip)
{
    if (pos == nullptr || *pos == '\0')
        return pos;
    return XmlParser(pos, noNameTest, skip).Run(*this, pos, parent != nullptr);
}

XmlObject::XmlObject(const std::string& text)
{
    Parse(text.c_str());
}
