#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// Sequences of model objects handed out by value: a handle over a reference-counted
// source that walks the model's own container in place. Copies of a handle share one
// source and so one position. The container must outlive every handle over it.

template <typename T>
class EnumMaster {
public:
    virtual ~EnumMaster() = default;
    virtual bool hasMoreElements() = 0;
    virtual T nextElement() = 0;
    // Adds `delta` to the count of handles and returns it; at 0 the source deletes itself.
    virtual std::int32_t addReference(std::int32_t delta) = 0;
};

template <typename T>
class BaseMaster : public EnumMaster<T> {
public:
    std::int32_t addReference(std::int32_t delta) override
    {
        references_ += delta;
        std::int32_t now = references_;
        if (now == 0)
            delete this;
        return now;
    }

private:
    std::int32_t references_ = 0;
};

template <typename T>
class Enumeration {
public:
    explicit Enumeration(EnumMaster<T>* master) : master_(master) { master_->addReference(1); }
    Enumeration(const Enumeration& other) : master_(other.master_) { master_->addReference(1); }
    Enumeration& operator=(const Enumeration&) = delete;
    virtual ~Enumeration() { master_->addReference(-1); }

    bool hasMoreElements() { return master_->hasMoreElements(); }
    T nextElement() { return master_->nextElement(); }

private:
    EnumMaster<T>* master_;
};

template <typename C, typename T>
class ContainerEnum : public BaseMaster<T> {
public:
    explicit ContainerEnum(const C& container) : position_(container.begin()), end_(container.end()) {}
    bool hasMoreElements() override { return position_ != end_; }

protected:
    typename C::const_iterator position_, end_;
};

// Yields the mapped values of an ordered map, in key order. Owning maps yield the
// objects their pointers own.
template <typename M>
class ContainerMappedEnum : public ContainerEnum<M, typename M::mapped_type::pointer> {
    using Base = ContainerEnum<M, typename M::mapped_type::pointer>;

public:
    using Base::Base;
    typename M::mapped_type::pointer nextElement() override { return (this->position_++)->second.get(); }
};

// The same over a map of plain pointers.
template <typename M>
class PlainMappedEnum : public ContainerEnum<M, typename M::mapped_type> {
    using Base = ContainerEnum<M, typename M::mapped_type>;

public:
    using Base::Base;
    typename M::mapped_type nextElement() override { return (this->position_++)->second; }
};

// Yields the elements of a vector, in order.
template <typename V, typename T>
class SimpleContainerEnum : public ContainerEnum<V, T> {
public:
    using ContainerEnum<V, T>::ContainerEnum;
    T nextElement() override { return Element(*this->position_++); }

private:
    template <typename P>
    static T Element(const std::unique_ptr<P>& p)
    {
        return p.get();
    }
    static T Element(T p) { return p; }
};

// Yields the elements of several handles one after the other, dropping each handle
// once it is used up.
template <typename T>
class NestedEnum : public BaseMaster<T> {
public:
    NestedEnum(const Enumeration<T>* handles, std::uint64_t count)
    {
        for (std::uint64_t i = 0; i < count; ++i)
            handles_.push_back(std::make_unique<Enumeration<T>>(handles[i]));
    }
    bool hasMoreElements() override
    {
        while (current_ < handles_.size()) {
            if (handles_[current_]->hasMoreElements())
                return true;
            handles_[current_++].reset();
        }
        return false;
    }
    T nextElement() override { return hasMoreElements() ? handles_[current_]->nextElement() : T{}; }

private:
    std::vector<std::unique_ptr<Enumeration<T>>> handles_;
    std::size_t current_ = 0;
};

template <typename K, typename P, typename Compare>
Enumeration<P*> makeMappedEnumeration(const std::map<K, std::unique_ptr<P>, Compare>& map)
{
    return Enumeration<P*>(new ContainerMappedEnum<std::map<K, std::unique_ptr<P>, Compare>>(map));
}

template <typename K, typename P, typename Compare>
Enumeration<P*> makeMappedEnumeration(const std::map<K, P*, Compare>& map)
{
    return Enumeration<P*>(new PlainMappedEnum<std::map<K, P*, Compare>>(map));
}

// Over a vector of owning or plain pointers, yielding them as T.
template <typename T, typename E>
Enumeration<T> makeSimpleEnumeration(const std::vector<E>& vector)
{
    return Enumeration<T>(new SimpleContainerEnum<std::vector<E>, T>(vector));
}

template <typename T>
Enumeration<T> makeNestedEnumeration(const Enumeration<T>* handles, std::uint64_t count)
{
    return Enumeration<T>(new NestedEnum<T>(handles, count));
}
