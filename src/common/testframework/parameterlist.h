#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/persistent.h"

class Parameter;
class XmlObject;

// A test's parameters in definition order. The list does not own the parameters it is
// given (they are members of the test), and a copy holds the same pointers. Parameters
// read from a stream have no other owner, so the list keeps them alive, shared with its
// copies. Entries are never removed.
class ParameterList : public Persistent {
public:
    using Entries = std::vector<Parameter*>;

    ParameterList();
    ParameterList(const ParameterList& other);
    ParameterList& operator=(const ParameterList& other);
    ~ParameterList() override;

    std::uint32_t GetVersion() const override;
    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override;  // "ParameterList"
    Persistent* Clone() const override;

    void Add(Parameter* parameter);
    bool Contains(const Parameter* parameter) const;
    std::size_t Size() const { return entries_.size(); }
    Entries::const_iterator begin() const { return entries_.begin(); }
    Entries::const_iterator end() const { return entries_.end(); }

    // Each entry in order from the command's attribute of its name (names ignoring
    // case; absent = empty). The first refusal ends the loop with its FrontendError:
    // entries before it keep their new values, entries after it their old ones.
    void SetFromCommand(XmlObject command);
    // A nameless element whose children are the entries' elements.
    XmlObject ToXml() const;

private:
    Entries entries_;
    std::vector<std::shared_ptr<Parameter>> read_;  // entries created by a stream
};
