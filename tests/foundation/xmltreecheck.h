/*
 * Helpers with which tests look at a parsed XmlObject tree. One walks the tree and reports the
 * first child whose parent link, depth or declaration attributes are wrong; two others flatten
 * names into vectors, so that order and duplicates count in a comparison. The last parses text
 * into an element of its own and hands back the error message instead of the element.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/foundation/xmlobject.h"

// Checks the tree invariants below root without recursion: every child links to its
// container, sits one level below it and holds no declaration attributes.
inline ::testing::AssertionResult TreeIsLinked(const XmlObject& root)
{
    // Holds the elements whose children are still to be checked, so a deep tree uses heap, not
    // call stack. The root's own parent, depth and declaration are not looked at.
    std::vector<const XmlObject*> pending{&root};
    while (!pending.empty()) {
        const XmlObject* container = pending.back();
        pending.pop_back();
        for (auto child = container->ChildrenBegin(); child != container->ChildrenEnd(); ++child) {
            if (child->GetParent() != container)
                return ::testing::AssertionFailure()
                       << "child " << child->GetName() << " not linked to " << container->GetName();
            if (child->GetDepth() != container->GetDepth() + 1)
                return ::testing::AssertionFailure() << "child " << child->GetName() << " at depth "
                                                     << child->GetDepth() << " below depth " << container->GetDepth();
            if (!child->GetDeclarationAttributes().empty())
                return ::testing::AssertionFailure() << "child " << child->GetName() << " has declaration attributes";
            // Points at the element inside the tree, not at a copy, so the tree must not change
            // during the walk.
            pending.push_back(&*child);
        }
    }
    return ::testing::AssertionSuccess();
}

inline std::vector<std::string> AttributeNames(const XmlObject& element)
{
    std::vector<std::string> names;
    for (auto a = element.AttributesBegin(); a != element.AttributesEnd(); ++a)
        names.emplace_back(a->GetName());
    return names;
}

inline std::vector<std::string> ChildNames(const XmlObject& element)
{
    std::vector<std::string> names;
    for (auto c = element.ChildrenBegin(); c != element.ChildrenEnd(); ++c)
        names.push_back(c->GetName());
    return names;
}

// The message of the parse error for text, or "" when it parses.
inline std::string ParseError(const std::string& text, bool noNameTest = false)
{
    // Any exception other than std::runtime_error passes through to the calling test.
    try {
        XmlObject element;
        element.Parse(text.c_str(), nullptr, noNameTest);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}
