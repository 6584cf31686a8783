#pragma once
// The generated documents the XML benchmarks read: a flat one (20,000 children of one
// element), a deep, property-heavy one and a wide one (one element with 20,000
// attributes), each the text XmlObject writes.
#include <string>

#include "common/foundation/xmlobject.h"

namespace benchdocs {

enum Kind { kFlat, kDeep, kWide };

inline std::string FlatDocument()
{
    XmlObject root;
    root.SetName("catalog");
    const std::string filler(380, 'x');
    for (int i = 0; i < 20000; ++i) {
        XmlObject item;
        item.SetName("item");
        item.SetAttribute("id", i);
        item.SetAttribute("name", "item " + std::to_string(i));
        item.SetAttribute("class", "pci & <bus>");
        item.SetText("text of item " + std::to_string(i) + " " + filler);
        root.AddChild(std::move(item));
    }
    return root.ToString();
}

// Branching 3, nine levels, each element carrying ten properties.
inline void AddLevel(XmlObject& parent, int level)
{
    for (int p = 0; p < 10; ++p)
        parent.AddProperty("prop" + std::to_string(p), "Property number " + std::to_string(p),
                           std::to_string(level * 100 + p), p % 5);
    if (level == 8)
        return;
    for (int c = 0; c < 3; ++c) {
        auto child = parent.AddChild(XmlObject());
        child->SetName("device");
        child->SetAttribute("name", "dev" + std::to_string(level) + "_" + std::to_string(c));
        AddLevel(*child, level + 1);
    }
}

inline std::string DeepDocument()
{
    XmlObject root;
    root.SetName("system");
    root.SetDeclarationAttribute("version", "1.0");
    AddLevel(root, 0);
    return root.ToString();
}

// No two attribute names alike, so a search of the earlier attributes for each one
// would show.
inline std::string WideDocument()
{
    std::string text = "<catalog";
    for (int i = 0; i < 20000; ++i)
        text += " a" + std::to_string(i) + "=\"value\"";
    return text + "/>\n";
}

// Each document made once per process.
inline const std::string& Document(int which)
{
    static const std::string flat = FlatDocument();
    static const std::string deep = DeepDocument();
    static const std::string wide = WideDocument();
    return which == kFlat ? flat : which == kDeep ? deep : wide;
}

inline const char* KindName(int which)
{
    static const char* const names[] = {"flat", "deep", "wide"};
    return names[which];
}

}  // namespace benchdocs
