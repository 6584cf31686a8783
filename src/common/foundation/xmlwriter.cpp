#include "common/foundation/xmlwriter.h"

#include <algorithm>
#include <ostream>
#include <utility>
#include <vector>

#include "common/foundation/textutil.h"
#include "common/foundation/xmlescape.h"
#include "common/foundation/xmlobject.h"

// Writes one tree without recursion: an explicit stack holds each open element and the
// next child to write.
class XmlWriter {
public:
    XmlWriter(std::string& out, int depthShift) : out_(out), depthShift_(depthShift) {}

    void Write(const XmlObject& root)
    {
        if (root.parent_ == nullptr && !root.declaration_.empty())
            WriteDeclaration(root.declaration_);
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
            const XmlObject& child = *next++;
            if (Open(child))
                open.emplace_back(&child, child.children_.begin());
        }
    }

private:
    // "version" always comes first; the element itself is left as it is.
    void WriteDeclaration(const XmlObject::AttributeList& declaration)
    {
        XmlObject::AttributeList ordered = declaration;
        if (ordered.front().GetName() != "version") {
            std::string version = "1.0";
            const auto named = [](const XmlAttribute& a) { return CompareNoCase(a.GetName(), "version") == 0; };
            const auto found = std::find_if(ordered.begin(), ordered.end(), named);
            if (found != ordered.end())
                version = found->GetValue();
            std::erase_if(ordered, named);
            ordered.insert(ordered.begin(), XmlAttribute("version", version));
        }
        out_ += "<?xml";
        for (const XmlAttribute& attribute : ordered)
            AppendAttribute(attribute);
        out_ += "?>\n";
    }

    void AppendAttribute(const XmlAttribute& attribute)
    {
        out_ += ' ';
        ::AppendAttribute(out_, attribute.GetName(), attribute.GetValue());
    }

    void Indent(const XmlObject& element)
    {
        out_.append(2 * static_cast<std::size_t>(std::max(element.depth_ - depthShift_, 0)), ' ');
    }

    // Writes everything before the children; false when the element is complete.
    bool Open(const XmlObject& element)
    {
        for (const std::string& instruction : element.instructions_) {
            if (instruction.empty())
                continue;
            Indent(element);
            out_ += instruction;
            out_ += '\n';
        }
        const bool named = !element.name_.empty();
        if (named) {
            Indent(element);
            out_ += '<';
            out_ += element.name_;
        }
        for (const XmlAttribute& attribute : element.attributes_)
            AppendAttribute(attribute);
        if (named && element.children_.empty() && element.text_.empty()) {
            out_ += "/>\n";
            return false;
        }
        if (named)
            out_ += '>';
        AppendEscaped(out_, element.text_, false);
        if (!element.children_.empty() && element.text_.empty())
            out_ += '\n';
        return true;
    }

    void Close(const XmlObject& element)
    {
        if (element.name_.empty())
            return;
        if (!element.children_.empty())
            Indent(element);
        out_ += "</";
        out_ += element.name_;
        out_ += ">\n";
    }

    std::string& out_;
    int depthShift_;
};

void WriteXml(std::string& out, const XmlObject& element, bool relative)
{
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
