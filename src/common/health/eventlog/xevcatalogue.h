#pragma once
#include <memory>
#include <vector>

class MetaDataRegistry;
class XevClass;
class XevRecordType;

// The built catalogue: the default record type "Unknown" in its class 0, which the
// caller owns, and the classes to register, in ascending number.
struct XevCatalogue {
    std::unique_ptr<XevClass> unknownClass;
    XevRecordType* defaultRecordType = nullptr;
    std::vector<XevClass*> classes;
};

XevCatalogue BuildXevCatalogue(MetaDataRegistry& registry);
