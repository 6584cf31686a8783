#include "pci/pcisummary.h"

#include <utility>

#include "common/foundation/ptstream.h"
#include "common/foundation/xmlchars.h"
#include "pci/plainelementtext.h"

PciSummary PciSummary::FromText(std::string text)
{
    PciSummary summary;
    std::size_t content = 0;
    // A root without content has no function to read one at a time.
    if (IsPlainElementText(text.c_str(), content) && content != 0) {
        summary.text_ = std::move(text);
        summary.content_ = content;
    } else {
        summary.tree_ = XmlObject(text);
    }
    return summary;
}

void PciSummary::ForEachFunction(const std::function<void(const XmlObject&)>& visit) const
{
    if (text_.empty()) {
        for (auto function = tree_.ChildrenBegin(); function != tree_.ChildrenEnd(); ++function)
            visit(*function);
        return;
    }
    // The plain form holds only blanks between the functions, then the root's end tag.
    XmlObject root;  // marks each parse as one nested in the root's
    for (const char* p = text_.c_str() + content_;;) {
        while (IsXmlSpace(static_cast<unsigned char>(*p)))
            ++p;
        if (p[1] == '/')
            return;
        XmlObject function;
        p = function.Parse(p, &root);
        visit(function);
    }
}

XmlObject PciSummary::Tree() const
{
    return text_.empty() ? tree_ : XmlObject(text_);
}

void PciSummary::Serialize(ptstream& stream, bool storing)
{
    if (storing) {
        if (text_.empty()) {
            stream.AsWriter().WriteObject(tree_);
            return;
        }
        // The stream knows the objects it has written by their address, so this tree
        // must outlive whatever the stream writes after it: nothing, since the summary
        // ends its component's stream.
        XmlObject tree(text_);
        stream.AsWriter().WriteObject(tree);
        return;
    }
    if (!text_.empty()) {
        tree_ = XmlObject(text_);
        text_.clear();
    }
    stream.AsReader().ReadObject(tree_);
}

PciSummary& ProcessPciSummary()
{
    static PciSummary summary;
    return summary;
}
