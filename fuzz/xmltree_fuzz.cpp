// Parses the input up to its first zero byte, then changes the tree by the bytes after
// it (one operation each, on an element the following bytes choose) and writes and
// destroys it: under the sanitizers, any order of changes leaves nothing freed twice,
// read after it was freed or leaked.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/foundation/xmlobject.h"

namespace {

// Longer than a string keeps in itself, so each name or text is a block of its own.
const std::string kLong(24, 'L');

// From root down by children chosen while the byte's low bit is set.
XmlObject& Choose(XmlObject& root, const std::uint8_t*& op, const std::uint8_t* end)
{
    XmlObject* at = &root;
    while (op < end && (*op & 1) != 0 && at->ChildrenBegin() != at->ChildrenEnd()) {
        const auto count = static_cast<std::size_t>(at->ChildrenEnd() - at->ChildrenBegin());
        at = at->ChildrenBegin() + (*op >> 1) % count;
        ++op;
    }
    return *at;
}

bool Linked(const XmlObject& root)
{
    std::vector<const XmlObject*> pending{&root};
    while (!pending.empty()) {
        const XmlObject* container = pending.back();
        pending.pop_back();
        for (auto child = container->ChildrenBegin(); child != container->ChildrenEnd(); ++child) {
            if (child->GetParent() != container || child->GetDepth() != container->GetDepth() + 1)
                return false;
            pending.push_back(&*child);
        }
    }
    return true;
}

XmlObject Built()
{
    XmlObject built;
    built.SetName(kLong);
    built.SetText(kLong);
    built.AddChild(XmlObject(std::string("<x a='1'><y/></x>")));
    return built;
}

void Apply(std::uint8_t code, XmlObject& element, bool isRoot, XmlObject& kept)
{
    const bool hasChildren = element.ChildrenBegin() != element.ChildrenEnd();
    switch (code % 14) {
    case 0:
        if (hasChildren)
            element.EraseChild(element.ChildrenEnd() - 1);
        break;
    case 1:
        if (hasChildren)
            element.EraseChild(element.ChildrenBegin());
        break;
    case 2:
        element.AddChild(Built());
        break;
    case 3:
        element.InsertChild(element.ChildrenBegin(), XmlObject("<" + kLong + "/>"));
        break;
    case 4:
        if (hasChildren)
            kept = std::move(*element.ChildrenBegin());
        break;
    case 5:
        if (!isRoot)
            element.AddChild(std::move(kept));
        break;
    case 6:
        element.SetName(kLong + "n");
        break;
    case 7:
        element.SetText(kLong);
        break;
    case 8:
        element.SetAttribute("a", kLong);
        element.SetAttribute(kLong, kLong);
        break;
    case 9:
        element.RemoveChildren(kLong);
        break;
    case 10:
        element.ClearChildren();
        break;
    case 11:
        element.Parse(("<" + kLong + "><z/><z/></" + kLong + ">").c_str());
        break;
    case 12:
        if (hasChildren)
            element = *element.ChildrenBegin();
        break;
    default:
        if (hasChildren)
            element = std::move(*(element.ChildrenEnd() - 1));
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t* split = std::find(data, data + size, 0);
    const std::string text(reinterpret_cast<const char*>(data), static_cast<std::size_t>(split - data));
    const std::uint8_t* end = data + size;
    try {
        XmlObject root(text);
        XmlObject kept;
        for (const std::uint8_t* op = split == end ? end : split + 1; op < end;) {
            const std::uint8_t code = *op++;
            XmlObject& element = Choose(root, op, end);
            Apply(code, element, &element == &root, kept);
        }
        if (!Linked(root) || !Linked(kept))
            __builtin_trap();
        XmlObject written(root.ToString());
    } catch (const std::runtime_error&) {
    }
    return 0;
}
