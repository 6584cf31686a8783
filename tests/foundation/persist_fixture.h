#pragma once
// A small persistable family that exercises every kind of record the streams handle:
// pointers (tracked and typed links), owned containers, members held by value and
// objects streamed by proxy.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/classregistry.h"
#include "common/foundation/ptstream.h"

namespace fixture {

// A link refers back to an object already read; one first met at the link would belong
// to nobody, so this family treats it as a corrupt stream.
inline void ReadBackLink(iptstream& in, Persistent*& link)
{
    link = nullptr;
    try {
        in.ReadPointer(link);
    } catch (...) {
        delete link;  // only set when the object was made by this read
        link = nullptr;
        throw;
    }
    if (in.LastReadCreated()) {
        delete link;
        link = nullptr;
        throw std::runtime_error("link to an object not yet read");
    }
}

class Leaf : public Persistent {
public:
    std::int32_t value = 0;
    std::string text;

    void Serialize(ptstream& stream, bool storing, std::uint32_t) override
    {
        if (storing)
            stream.AsWriter() << value << text;
        else
            stream.AsReader() >> value >> text;
    }
    void CopyFrom(const Persistent& other) override { CopyFromSameClass(*this, other); }
    std::string GetClassName() const override { return "Leaf"; }
    Persistent* Clone() const override { return new Leaf(*this); }
};

class Node : public Persistent {
public:
    std::string name;
    Persistent* link = nullptr;  // not owned; may be re-pointed by the stream
    Node* parent = nullptr;      // not owned
    Leaf leaf;
    std::vector<std::unique_ptr<Node>> children;

    Node() = default;
    explicit Node(std::string nodeName) : name(std::move(nodeName)) {}
    Node(const Node& other) : Persistent(other) { *this = other; }
    Node& operator=(const Node& other)
    {
        if (this == &other)
            return *this;
        name = other.name;
        link = other.link;
        parent = other.parent;
        leaf = other.leaf;
        children.clear();
        for (const auto& child : other.children) {
            children.emplace_back(child ? new Node(*child) : nullptr);
            if (child && child->parent == &other)
                children.back()->parent = this;
        }
        return *this;
    }

    Node* AddChild(const std::string& childName)
    {
        children.push_back(std::make_unique<Node>(childName));
        children.back()->parent = this;
        return children.back().get();
    }

    void Serialize(ptstream& stream, bool storing, std::uint32_t) override
    {
        if (storing) {
            optstream& out = stream.AsWriter();
            out << name;
            out.WritePointer(link);
            out.WritePointer(parent);
            out.WriteObject(leaf);
            out << static_cast<std::uint64_t>(children.size());
            for (const auto& child : children)
                out.WritePointer(child.get());
            return;
        }
        iptstream& in = stream.AsReader();
        in >> name;
        ReadBackLink(in, link);
        in.ReadPointer(parent);
        in.ReadObject(leaf);
        std::uint64_t count = 0;
        in >> count;
        for (std::uint64_t i = 0; i < count; ++i)
            children.emplace_back(in.ReadOwnedPointer<Node>());
    }
    void CopyFrom(const Persistent& other) override { CopyFromSameClass(*this, other); }
    std::string GetClassName() const override { return "Node"; }
    Persistent* Clone() const override { return new Node(*this); }
};

class Tagged : public PersistentByProxy {
public:
    std::string label;
    Tagged* peer = nullptr;            // not owned, unless the stream made it here:
    std::unique_ptr<Tagged> madePeer;  // then this holds it

    void Serialize(ptstream& stream, bool storing, std::uint32_t) override
    {
        if (storing) {
            stream.AsWriter() << label;
            stream.AsWriter().WriteProxiedPointer(peer);
            return;
        }
        iptstream& in = stream.AsReader();
        in >> label;
        PersistentByProxy* read = nullptr;
        try {
            in.ReadProxiedPointer(read);
        } catch (...) {
            delete read;  // only set when the object was made by this read
            throw;
        }
        peer = dynamic_cast<Tagged*>(read);
        if (in.LastReadCreated()) {
            if (peer == nullptr)
                delete read;
            else
                madePeer.reset(peer);
        }
        if (read != nullptr && peer == nullptr)
            throw std::runtime_error("peer of another class");
    }
    void CopyFrom(const Persistent& other) override
    {
        if (const auto* tagged = dynamic_cast<const Tagged*>(&other); tagged != nullptr && tagged != this) {
            label = tagged->label;
            peer = tagged->peer;
        }
    }
    std::string GetClassName() const override { return "Tagged"; }
    Persistent* Clone() const override
    {
        auto* copy = new Tagged();
        copy->CopyFrom(*this);
        return copy;
    }
};

// Proxied objects held by value, linking to one another.
class Group : public Persistent {
public:
    std::vector<std::unique_ptr<Tagged>> members;

    void Serialize(ptstream& stream, bool storing, std::uint32_t) override
    {
        if (storing) {
            stream.AsWriter() << static_cast<std::uint64_t>(members.size());
            for (const auto& member : members)
                stream.AsWriter().WriteProxiedObject(*member);
            return;
        }
        std::uint64_t count = 0;
        stream.AsReader() >> count;
        for (std::uint64_t i = 0; i < count; ++i) {
            members.push_back(std::make_unique<Tagged>());
            stream.AsReader().ReadProxiedObject(*members.back());
        }
    }
    void CopyFrom(const Persistent&) override {}
    std::string GetClassName() const override { return "Group"; }
    Persistent* Clone() const override { return new Group(); }
};

// Registered once per program, whichever of its files include this.
inline const ClassRegistrar<Leaf> registerLeaf;
inline const ClassRegistrar<Node> registerNode;
inline const ClassRegistrar<Tagged> registerTagged;
inline const ClassRegistrar<Group> registerGroup;

}  // namespace fixture
