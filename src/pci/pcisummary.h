#pragma once
#include <functional>
#include <string>

#include "common/foundation/xmlobject.h"
#include "pci/compactelementtext.h"

class ptstream;

// A PCI summary: the sibling library's list of functions, one child element of the root
// per function. A machine of tens of thousands of functions gives a text of tens of
// megabytes whose tree takes several times as much, while its readers go through the
// functions once each: so a text in the plain form the sibling library writes is kept
// in a compact form of that text, and its functions are parsed one at a time as they
// are read. Any other text, and a summary read from a stream, is held as its tree.
class PciSummary {
public:
    // No function: an empty element.
    PciSummary() = default;

    // The summary XmlObject(text) reads; throws its std::runtime_error for a text that
    // does not parse.
    static PciSummary FromText(const char* text);
    static PciSummary FromText(const std::string& text) { return FromText(text.c_str()); }

    // visit(function) for each child element of the root, in document order; a kept
    // text's functions are each parsed alone, so each is a root (no parent, depth 0),
    // valid until visit returns.
    void ForEachFunction(const std::function<void(const XmlObject&)>& visit) const;

    // The whole summary as one tree.
    XmlObject Tree() const;

    // Written as its tree. Reading adds what it reads to the tree held, as reading an
    // element does.
    void Serialize(ptstream& stream, bool storing);

private:
    CompactElementText text_;  // a kept text; empty when tree_ holds the summary
    XmlObject tree_;
};

// The process-wide PCI summary of the last discovery: empty until the first id command
// whose fetch succeeds, streamed and restored with the component, and kept beyond the
// component's life. Built on first use.
PciSummary& ProcessPciSummary();
