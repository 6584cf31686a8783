#include "pci/pcisummary.h"

#include "common/foundation/ptstream.h"

PciSummary PciSummary::FromText(const char* text)
{
    PciSummary summary;
    if (!summary.text_.Take(text))
        summary.tree_ = XmlObject(std::string(text));
    return summary;
}

void PciSummary::ForEachFunction(const std::function<void(const XmlObject&)>& visit) const
{
    if (text_.IsEmpty()) {
        for (auto function = tree_.ChildrenBegin(); function != tree_.ChildrenEnd(); ++function)
            visit(*function);
        return;
    }
    XmlObject root;  // marks each parse as one nested in the root's
    text_.ForEachChild([&](const std::string& text) {
        XmlObject function;
        function.Parse(text.c_str(), &root);
        visit(function);
    });
}

XmlObject PciSummary::Tree() const
{
    return text_.IsEmpty() ? tree_ : XmlObject(text_.Text());
}

void PciSummary::Serialize(ptstream& stream, bool storing)
{
    if (storing) {
        if (text_.IsEmpty()) {
            stream.AsWriter().WriteObject(tree_);
            return;
        }
        // The stream knows the objects it has written by their address, so this tree
        // must outlive whatever the stream writes after it: nothing, since the summary
        // ends its component's stream.
        XmlObject tree = Tree();
        stream.AsWriter().WriteObject(tree);
        return;
    }
    if (!text_.IsEmpty()) {
        tree_ = Tree();
        text_ = CompactElementText();
    }
    stream.AsReader().ReadObject(tree_);
}

PciSummary& ProcessPciSummary()
{
    static PciSummary summary;
    return summary;
}
