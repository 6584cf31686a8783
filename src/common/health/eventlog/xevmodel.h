#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/health/model/enumeration.h"

class StructData;
class StructMetaData;
class XevRecordType;

// The server event log's model: numbered classes of events, the record types of a
// class by code, and the records read from the log.

class XevClass {
public:
    virtual int getNumber() const = 0;
    virtual std::string getName() const = 0;
    virtual std::size_t getRecordTypeCount() const = 0;
    // In ascending code order; codes looked up without a record type yield null.
    virtual Enumeration<XevRecordType*> getRecordTypes() const = 0;
    // The record type of a code, or null; a missing code is entered without one.
    virtual XevRecordType* getRecordType(std::uint32_t code) = 0;
    virtual ~XevClass() = default;
};

class XevRecordTypeImpl;

class XevClassImpl : public XevClass {
public:
    XevClassImpl(int number, std::string name);
    ~XevClassImpl() override;
    int getNumber() const override;
    std::string getName() const override;
    std::size_t getRecordTypeCount() const override;
    Enumeration<XevRecordType*> getRecordTypes() const override;
    XevRecordType* getRecordType(std::uint32_t code) override;
    // Takes ownership and files it under its code. One filed there before is no longer
    // reached but lives as long as the class: records read earlier still point at it.
    virtual void addRecordType(XevRecordTypeImpl* type);

private:
    int number_;
    std::string name_;
    std::map<std::uint32_t, std::unique_ptr<XevRecordType>> recordTypes_;
    std::vector<std::unique_ptr<XevRecordType>> replaced_;
};

class XevRecordType {
public:
    // Null until a class added it.
    virtual XevClass* getXevClass() const = 0;
    virtual int getCode() const = 0;
    virtual StructMetaData* getStructMetaData() const = 0;
    virtual ~XevRecordType() = default;
};

class XevRecordTypeImpl : public XevRecordType {
public:
    // Owns the struct.
    XevRecordTypeImpl(int code, StructMetaData* type);
    ~XevRecordTypeImpl() override;
    XevClass* getXevClass() const override;
    int getCode() const override;
    StructMetaData* getStructMetaData() const override;
    virtual void setXevClass(XevClass* owner);

private:
    int code_;
    std::unique_ptr<StructMetaData> type_;
    XevClass* class_ = nullptr;
};

class XevRecord {
public:
    virtual int getTag() const = 0;
    virtual int getEntryId() const = 0;
    virtual StructData* getData() const = 0;
    virtual XevRecordType* getRecordType() const = 0;
    virtual ~XevRecord() = default;
};

class XevRecordImpl : public virtual XevRecord {
public:
    // Owns the data; the record type stays the catalogue's.
    XevRecordImpl(XevRecordType* type, StructData* data, int entryId);
    ~XevRecordImpl() override;
    int getTag() const override;
    int getEntryId() const override;
    StructData* getData() const override;
    XevRecordType* getRecordType() const override;
    virtual void setTag(int tag);

private:
    int tag_ = -1;
    int entryId_;
    XevRecordType* type_;
    std::unique_ptr<StructData> data_;
};
