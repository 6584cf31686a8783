/*
 * Keeps pointers to parameters in order and walks them to stream them, set them from a command or
 * build XML. The walks use entries_; read_ only owns the parameters a stream created, so that
 * their pointers in entries_ stay valid. Null entries keep their place but are skipped when values
 * are set and XML is built.
 */
#include "common/testframework/parameterlist.h"

#include <algorithm>
#include <utility>

#include "common/foundation/classregistry.h"
#include "common/foundation/ptstream.h"
#include "common/foundation/xmlobject.h"
#include "common/testframework/parameter.h"

PCITEST_REGISTER_CLASS(ParameterList)

ParameterList::ParameterList() = default;
ParameterList::ParameterList(const ParameterList& other) = default;
ParameterList& ParameterList::operator=(const ParameterList& other) = default;
ParameterList::~ParameterList() = default;

std::uint32_t ParameterList::GetVersion() const
{
    return 0;
}

void ParameterList::Serialize(ptstream& stream, bool storing, std::uint32_t /*version*/)
{
    if (storing) {
        optstream& out = stream.AsWriter();
        // The count goes first because the reader needs it to know how many pointers follow.
        out << static_cast<std::uint64_t>(entries_.size());
        for (Parameter* entry : entries_) {
            out.WritePointer(entry);
        }
        return;
    }
    iptstream& in = stream.AsReader();
    std::uint64_t count = 0;
    in >> count;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::shared_ptr<Parameter> entry(in.ReadOwnedPointer<Parameter>());
        // The raw pointer is stored before the move below empties entry. A null still takes its
        // slot, so positions match the written list, but it needs no owner. Reading appends, so a
        // list that already has entries grows.
        entries_.push_back(entry.get());
        if (entry) {
            read_.push_back(std::move(entry));
        }
    }
}

void ParameterList::CopyFrom(const Persistent& other)
{
    CopyFromSameClass(*this, other);
}

std::string ParameterList::GetClassName() const
{
    return "ParameterList";
}

Persistent* ParameterList::Clone() const
{
    return new ParameterList(*this);
}

void ParameterList::Add(Parameter* parameter)
{
    entries_.push_back(parameter);
}

bool ParameterList::Contains(const Parameter* parameter) const
{
    // Compares addresses, not names: another parameter of the same name does not count.
    return std::find(entries_.begin(), entries_.end(), parameter) != entries_.end();
}

void ParameterList::SetFromCommand(XmlObject command)
{
    for (Parameter* entry : entries_) {
        if (entry != nullptr) {
            // A parameter the command does not mention gets an empty text and so returns to its
            // default instead of keeping the value of an earlier command.
            entry->SetValue(command.GetAttribute(entry->GetName(), ""));
        }
    }
}

XmlObject ParameterList::ToXml() const
{
    XmlObject element;
    for (const Parameter* entry : entries_) {
        if (entry != nullptr) {
            element.AddChild(entry->ToXml());
        }
    }
    return element;
}
