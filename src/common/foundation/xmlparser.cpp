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
#include "common/foundation/xmlscan.h"
#include "common/foundation/xmlwriter.h"

namespace {

constexpr bool IsAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Printable ASCII other than letters, digits and the blank ("_" and ":" included).
constexpr bool IsAsciiPunct(unsigned char c)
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

// The bytes a name may begin with: neither an ASCII digit nor punctuation.
constexpr std::array<bool, 256> MakeNameStarts()
{
    std::array<bool, 256> starts{};
    for (unsigned c = 0; c < 256; ++c)
        starts[c] = !IsAsciiDigit(static_cast<unsigned char>(c)) && !IsAsciiPunct(static_cast<unsigned char>(c));
    return starts;
}

constexpr std::array<bool, 256> kNameStarts = MakeNameStarts();

// Element and attribute names: the first byte must be neither an ASCII digit nor
// punctuation, and the name must not be "xml". An empty name passes.
inline bool IsValidName(std::string_view name)
{
    if (name.empty())
        return true;
    if (!kNameStarts[static_cast<unsigned char>(name[0])])
        return false;
    return !(name.size() == 3 && StartsNoCase(name.data(), "xml"));
}

// Byte classes of the scanner. Comment markers start with "<" or "-", so every fast
// loop stops at those and lets Next decide. kRare: what a value cannot hold as it
// stands (a reference, a byte outside XML's characters).
enum : unsigned char { kEnd = 1, kMarker = 2, kGt = 4, kBlank = 8, kEq = 16, kQuote = 32, kRare = 64, kSlash = 128 };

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
    classes['/'] = kSlash;
    classes['&'] = kRare;
    for (unsigned c = 1; c < 256; ++c) {
        if (!IsXmlChar(static_cast<unsigned char>(c)))
            classes[c] |= kRare;
    }
    return classes;
}

constexpr std::array<unsigned char, 256> kScan = MakeScanClasses();

unsigned char ClassOf(const char* p)
{
    return kScan[static_cast<unsigned char>(*p)];
}

}  // namespace

// One parse. Everything it keeps lives here, so parses share nothing. Nesting is an
// explicit stack of frames, so any depth is parsed without recursion. The elements
// below the top one are built on a stage, each followed by its complete children;
// when an element ends, its children move from the stage into one block of exactly
// their number (from the top's arena when it has one), so no block grows and no
// element is moved more than once into place (an element of thousands of children
// excepted: those go to the heap in parts).
class XmlParser {
public:
    XmlParser(const char* start, bool noNameTest, bool skip) : start_(start), noNameTest_(noNameTest), skip_(skip) {}

    const char* Run(XmlObject& top, const char* p, bool nested)
    {
        top_ = &top;
        // What a skipping parse builds below the top is dropped at once: not worth an
        // arena that would keep it until the top goes.
        arena_ = skip_ ? nullptr : top.ParseArena();
        frames_.push_back({kTop, p});
        current_ = top_;
        const Opened opened = Open(p, nested);
        if (opened == Opened::None)
            return nullptr;
        if (opened == Opened::Complete)
            return p;
        for (;;) {
            if (!Next(p))
                Fail(p, "Missing end tag: " + Current().name_);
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

    static constexpr std::size_t kTop = SIZE_MAX;

    struct Frame {
        std::size_t staged;  // the element's place on the stage; kTop for the top
        const char* begin;   // where the element's parse began, for the debug log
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
                const char* q = p;  // in a register, not through the reference
                while ((ClassOf(q) & (stops | kEnd | kMarker)) == 0)
                    ++q;
                p = q;
            }
            if (!Next(p, limit))
                return false;
            const unsigned char found = ClassOf(p) & stops;
            if (found != 0 && (found != kQuote || *p == quote))
                return true;
            ++p;
        }
    }

    XmlObject& Element(const Frame& frame) { return frame.staged == kTop ? *top_ : stage_.begin()[frame.staged]; }
    XmlObject& Current() { return *current_; }
    // The frame below the current one becomes current.
    void PopFrame()
    {
        frames_.pop_back();
        current_ = frames_.empty() ? nullptr : &Element(frames_.back());
    }

    // The element's complete children, which follow it on the stage, moved into it.
    void PlaceChildren(const Frame& frame, XmlArena* arena)
    {
        XmlObject& element = Element(frame);
        element.children_.Append(stage_, FirstChild(frame), element, arena);
    }

    static std::size_t FirstChild(const Frame& frame) { return frame.staged == kTop ? 0 : frame.staged + 1; }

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
            ReadAttributes(p, !noNameTest_);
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
            ReadAttributeList(attributes, close, true, element.EditDeclaration());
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
        // A new element's name is empty: appending to it is the shorter way in.
        element.name_.clear();
        element.name_.append(start, static_cast<std::size_t>(end - start));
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

    // The attributes of a start tag: a new element's plain ones straight into one block
    // of exactly their size, any others one by one.
    void ReadAttributes(const char*& p, bool testNames)
    {
        XmlObject& element = Current();
        if (element.attributes_.empty() && ReadPlainAttributes(p, testNames))
            return;
        ReserveAttributes(element, p);
        ReadAttributeList(p, nullptr, testNames, element.attributes_);
    }

    // A start tag of plain attributes read in one pass and stored at once: no comment
    // marker, byte outside XML's characters, repeated name, name without a value,
    // unclosed value or name the test refuses. Any other tag is left (false, p unmoved)
    // to ReadAttributeList, which gives what this would have and the errors. Names are
    // compared as they come while they are few, and a long tag's all at once after.
    bool ReadPlainAttributes(const char*& p, bool testNames)
    {
        std::size_t count = 0;  // in a register: the loop below is the parser's hottest
        decoded_.clear();
        decodedAt_.clear();
        const char* q = p;
        for (;;) {
            while ((ClassOf(q) & (kBlank | kSlash)) != 0)
                ++q;
            if (*q == '>')
                break;
            if ((ClassOf(q) & (kEnd | kMarker)) != 0)
                return false;
            const char* nameStart = q;
            while ((ClassOf(q) & (kBlank | kEq | kGt | kEnd | kMarker)) == 0)
                ++q;
            const std::string_view name(nameStart, static_cast<std::size_t>(q - nameStart));
            while ((ClassOf(q) & kBlank) != 0)
                ++q;
            if (*q != '=' || (testNames && !IsValidName(name)) || (count < kCompared && Repeats(name, count)))
                return false;
            ++q;
            while ((ClassOf(q) & kBlank) != 0)
                ++q;
            if ((ClassOf(q) & kQuote) == 0)
                return false;
            const char quote = *q++;
            const char* valueStart = q;
            bool references = false;
            for (;; ++q) {
                constexpr unsigned char stops = kQuote | kEnd | kMarker | kGt | kRare;
                while ((ClassOf(q) & stops) == 0)
                    ++q;
                if (*q == quote)
                    break;
                if (*q == '&')
                    references = true;
                else if ((ClassOf(q) & kQuote) == 0)
                    return false;
            }
            std::string_view value(valueStart, static_cast<std::size_t>(q - valueStart));
            if (references)
                value = KeepDecoded(value, count);
            if (count == plain_.size())
                plain_.resize(2 * count);
            plain_[count++] = {name, value};
            ++q;
        }
        // The decoded values lie in decoded_, which may have moved as it grew.
        for (const auto& [index, offset] : decodedAt_)
            plain_[index].value = std::string_view(decoded_).substr(offset, plain_[index].value.size());
        XmlAttributeList& attributes = Current().attributes_;
        attributes.Assign(plain_.data(), count, std::string_view(p, static_cast<std::size_t>(q - p)), decoded_, arena_);
        if (count > kCompared && !xmlattributes::Index::NamesAreUnique(attributes)) {
            attributes.Clear();
            return false;
        }
        p = q;
        return true;
    }

    // raw decoded at the end of decoded_; the view returned gives only its length.
    std::string_view KeepDecoded(std::string_view raw, std::size_t index)
    {
        DecodeEntitiesInto(value_, raw);
        decodedAt_.emplace_back(index, decoded_.size());
        decoded_ += value_;
        return {nullptr, value_.size()};
    }

    // True when one of the first count attributes has name (ignoring case).
    bool Repeats(std::string_view name, std::size_t count) const
    {
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view earlier = plain_[i].name;
            if (earlier.size() == name.size() &&
                (name.empty() || (toLowerAscii(earlier[0]) == toLowerAscii(name[0]) && EqualNoCase(earlier, name))))
                return true;
        }
        return false;
    }

    // Attributes up to the ">" of a start tag, or up to limit (a declaration's "?>").
    // The first ">" ends a start tag wherever it stands, inside a quoted value too.
    void ReadAttributeList(const char*& p, const char* limit, bool testNames, XmlAttributeList& list)
    {
        const XmlObject& element = Current();
        xmlattributes::Index index(list);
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
            c = SkipBlankText(c);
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
            DecodeEntitiesInto(Current().EditText(),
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
        const std::int32_t depth = Current().depth_ + 1;
        XmlObject& child = stage_.emplace_back();
        child.depth_ = depth;
        // Not a root (the writer looks); the stage may move its container, so it names
        // the top until it is placed.
        child.parent_ = top_;
        frames_.push_back({stage_.size() - 1, p});
        current_ = &child;
        switch (Open(p, true)) {
        case Opened::None:
            stage_.pop_back();
            PopFrame();
            Fail(p, "Missing end tag: " + Current().name_);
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
        const Frame& frame = frames_.back();
        if (stage_.size() > FirstChild(frame))
            PlaceChildren(frame, arena_);
        XmlObject& done = Current();
        PopFrame();
        if (frames_.empty())
            return true;
        if (done.rare_)
            done.DropDeclaration();
        if (skip_)
            stage_.pop_back();
        else if (stage_.size() - FirstChild(frames_.back()) == kStagedMost)
            PlaceChildren(frames_.back(), nullptr);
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
        PlaceChildren(frames_.back(), arena_);
        std::string text = "XML Parsing Error (line " + std::to_string(line) + ", position " +
                           std::to_string(at - lineStart + 1) + ") " + message;
        WriteXml(text, Current(), true);
        LogMessage("XML:'%s'\n", frames_.back().begin);
        if (frames_.size() > 1) {
            while (stage_.size() > frames_[1].staged)
                stage_.pop_back();
            frames_.resize(1);
            current_ = top_;
            PlaceChildren(frames_.back(), arena_);
        }
        throw std::runtime_error(text);
    }

    const char* start_;
    bool noNameTest_;
    bool skip_;
    XmlObject* top_ = nullptr;
    XmlObject* current_ = nullptr;  // the element of the last frame
    XmlArena* arena_ = nullptr;
    int commentDepth_ = 0;
    std::vector<Frame> frames_;
    XmlChildren stage_;
    // An element with more complete children than this moves them off the stage, to a
    // list that grows on the heap as adding does: a long list then costs what it would
    // built by adding, not its size twice over while stage and block both hold it.
    static constexpr std::size_t kStagedMost = 4096;
    // A start tag's names are compared one by one up to this many.
    static constexpr std::size_t kCompared = 32;
    std::vector<XmlAttributeText> plain_ =
        std::vector<XmlAttributeText>(kCompared);                 // a plain start tag's attributes, in the text
    std::string decoded_;                                         // ... or here, those that held references
    std::vector<std::pair<std::size_t, std::size_t>> decodedAt_;  // attribute, offset
    std::string value_;                                           // scratch: its decoded value when it holds references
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
