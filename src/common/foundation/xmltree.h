#pragma once
#include <vector>

#include "common/foundation/xmlobject.h"

// Walks over XmlObject trees without recursion, so that any depth is safe.
namespace xmltree {

// Calls visit(container, child) for every element below root, each container before
// its children.
template <class Element, class Visit>
void ForEachChild(Element& root, Visit visit)
{
    // Most elements given here are leaves: no stack for them.
    if (root.ChildrenBegin() == root.ChildrenEnd())
        return;
    std::vector<Element*> pending{&root};
    while (!pending.empty()) {
        Element* container = pending.back();
        pending.pop_back();
        for (auto child = container->ChildrenBegin(); child != container->ChildrenEnd(); ++child) {
            visit(*container, *child);
            pending.push_back(&*child);
        }
    }
}

// True when candidate is element itself or one of its ancestors.
inline bool IsAncestor(const XmlObject& candidate, const XmlObject& element)
{
    for (const XmlObject* e = &element; e != nullptr; e = e->GetParent()) {
        if (e == &candidate)
            return true;
    }
    return false;
}

}  // namespace xmltree
