/*
 * Turns an XmlObject tree into text appended to a caller's string. WriteXml makes an XmlWriter,
 * whose Write walks the tree with its own stack: Open writes what comes before an element's
 * children, and Close follows only where Open returned true. Both go through one OutputBuffer in
 * the same order: reserve an upper bound of bytes, copy through a raw pointer, commit the end
 * pointer. While the writer lives the string may be longer than its real content, and the buffer's
 * destructor cuts it to length.
 */
#include "common/foundation/xmlwriter.h"

#include <algorithm>
#include <ostream>
#include <utility>
#include <vector>

#include "common/foundation/textutil.h"
#include "common/foundation/xmlescape.h"
#include "common/foundation/xmlobject.h"

namespace {

// The output text, written through a cursor: room for a whole start tag is made at
// once, so the bytes themselves are plain copies.
class OutputBuffer {
public:
    // The cursor starts at the end of the text already there, so output is appended and nothing is
    // overwritten.
    explicit OutputBuffer(std::string& text) : text_(text), used_(text.size()) {}
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    ~OutputBuffer() { text_.resize(used_); }

    // Room for n more bytes; the cursor stays valid until the next call.
    char* Reserve(std::size_t n)
    {
        // At least doubling keeps the total copying linear. With size 100, 90 used and n = 50,
        // only 10 bytes are free, so the size becomes max(200, 140) = 200.
        if (text_.size() - used_ < n)
            text_.resize(std::max(2 * text_.size(), used_ + n));
        return text_.data() + used_;
    }
    // The end pointer must stem from the latest Reserve, since a resize may move the text and
    // leave older pointers dangling.
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - text_.data()); }

private:
    std::string& text_;
    std::size_t used_;
};

char* Put(char* out, std::string_view text)
{
    return std::copy(text.begin(), text.end(), out);
}

char* PutBlanks(char* out, std::size_t count)
{
    return std::fill_n(out, count, ' ');
}

}  // namespace

// Writes one tree without recursion: an explicit stack holds each open element and the
// next child to write.
class XmlWriter {
public:
    XmlWriter(std::string& out, int depthShift) : out_(out), depthShift_(depthShift) {}

    // The declaration is written only for an element without a parent, so a subtree comes out
    // without one.
    void Write(const XmlObject& root)
    {
        if (root.parent_ == nullptr && !root.Declaration().empty())
            WriteDeclaration(root.Declaration());
        std::vector<std::pair<const XmlObject*, XmlObject::ConstChildIterator>> open;
        if (Open(root))
            open.emplace_back(&root, root.children_.begin());
        while (!open.empty()) {
            auto& [element, next] = open.back();
            if (next == element->children_.end()) {
                Close(*element);
                open.pop_back();
                continue;
            }
            // The iterator must advance before the emplace_back below, which may move the stack
            // and invalidate element and next. The child reference points into the tree and
            // survives.
            const XmlObject& child = *next++;
            if (Open(child))
                open.emplace_back(&child, child.children_.begin());
        }
    }

private:
    // "version" always comes first; the element itself is left as it is.
    void WriteDeclaration(const XmlObject::AttributeList& declaration)
    {
        // Stays empty when "version" is already first. Otherwise the first name matching without
        // regard to case supplies the value ("1.0" if there is none), and all such spellings are
        // left out of the copy, so "Version" cannot appear beside "version".
        XmlObject::AttributeList reordered;
        if (declaration.begin()->GetName() != "version") {
            const auto named = [](const XmlAttributeView& a) { return EqualNoCase(a.GetName(), "version"); };
            const auto found = std::find_if(declaration.begin(), declaration.end(), named);
            reordered.Append("version", found != declaration.end() ? found->GetValue() : "1.0");
            for (const XmlAttributeView& attribute : declaration) {
                if (!named(attribute))
                    reordered.Append(attribute.GetName(), attribute.GetValue());
            }
        }
        const XmlObject::AttributeList& ordered = reordered.empty() ? declaration : reordered;
        char* out = out_.Reserve(5 + AttributesRoom(ordered) + 3);
        out = Put(out, "<?xml");
        out = PutAttributes(out, ordered);
        out_.Commit(Put(out, "?>\n"));
    }

    // Upper bound for PutAttributes: the 4 stands for the blank, the equals sign and two quotes.
    // It relies on EscapeInto writing at most kMaxEscapeGrowth bytes per input byte.
    static std::size_t AttributesRoom(const XmlObject::AttributeList& attributes)
    {
        std::size_t room = 0;
        for (const XmlAttributeView& attribute : attributes)
            room += attribute.GetName().size() + kMaxEscapeGrowth * attribute.GetValue().size() + 4;
        return room;
    }

    // Each attribute as a blank and name="escaped value" (only the blank for a nameless one).
    static char* PutAttributes(char* out, const XmlObject::AttributeList& attributes)
    {
        for (const XmlAttributeView& attribute : attributes) {
            *out++ = ' ';
            if (attribute.GetName().empty())
                continue;
            out = Put(out, attribute.GetName());
            out = Put(out, "=\"");
            out = EscapeInto(out, attribute.GetValue(), true);
            *out++ = '"';
        }
        return out;
    }

    std::size_t Indentation(const XmlObject& element) const
    {
        // Depth 3 with shift 1 gives 4 blanks. The clamp comes before the multiplication because a
        // negative depth would become a huge unsigned count.
        return 2 * static_cast<std::size_t>(std::max(element.depth_ - depthShift_, 0));
    }

    // Writes everything before the children; false when the element is complete.
    bool Open(const XmlObject& element)
    {
        const std::size_t indent = Indentation(element);
        for (const std::string& instruction : element.Instructions()) {
            if (instruction.empty())
                continue;
            char* out = PutBlanks(out_.Reserve(indent + instruction.size() + 1), indent);
            out = Put(out, instruction);
            *out++ = '\n';
            out_.Commit(out);
        }
        const bool named = !element.name_.empty();
        const std::string& text = element.GetText();
        // A nameless element is never complete, so its children are still visited although it has
        // no tags of its own.
        const bool complete = named && element.children_.empty() && text.empty();
        // The 4 covers '<' and the longest ending, "/>" with its newline.
        char* out = out_.Reserve(indent + element.name_.size() + AttributesRoom(element.attributes_) +
                                 kMaxEscapeGrowth * text.size() + 4);
        if (named) {
            out = PutBlanks(out, indent);
            *out++ = '<';
            out = Put(out, element.name_);
        }
        out = PutAttributes(out, element.attributes_);
        if (complete) {
            out_.Commit(Put(out, "/>\n"));
            return false;
        }
        if (named)
            *out++ = '>';
        out = EscapeInto(out, text, false);
        // After text no newline is added, as it would become part of the element's content.
        if (!element.children_.empty() && text.empty())
            *out++ = '\n';
        out_.Commit(out);
        return true;
    }

    void Close(const XmlObject& element)
    {
        if (element.name_.empty())
            return;
        // Without children the end tag follows the text on the same line, so it gets no
        // indentation.
        const std::size_t indent = element.children_.empty() ? 0 : Indentation(element);
        char* out = PutBlanks(out_.Reserve(indent + element.name_.size() + 4), indent);
        out = Put(out, "</");
        out = Put(out, element.name_);
        out_.Commit(Put(out, ">\n"));
    }

    OutputBuffer out_;
    int depthShift_;
};

void WriteXml(std::string& out, const XmlObject& element, bool relative)
{
    // The temporary writer dies at the end of this statement, which trims the string before the
    // caller sees it.
    XmlWriter(out, relative ? element.GetDepth() : 0).Write(element);
}

std::string XmlObject::ToString() const
{
    std::string text;
    WriteXml(text, *this);
    return text;
}

std::ostream& XmlObject::Write(std::ostream& out, const XmlObject& element)
{
    return out << element.ToString();
}

std::ostream& operator<<(std::ostream& out, const XmlObject& element)
{
    return XmlObject::Write(out, element);
}
