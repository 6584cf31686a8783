/*
 * Keeps the class records in a function's static map, so registrars can use it during static
 * initialisation.
 */
#include "common/foundation/classregistry.h"

#include <map>

namespace {

// Created on first registration, whatever the order of static initialisation.
std::map<std::string, ClassRecord>& Records()
{
    static std::map<std::string, ClassRecord> records;
    return records;
}

}  // namespace

void ClassRegistry::Register(const ClassRecord& record)
{
    Records().emplace(record.className, record);
}

const ClassRecord* ClassRegistry::Find(const std::string& className)
{
    const auto& records = Records();
    const auto found = records.find(className);
    // Map nodes do not move, so the pointer stays valid as more classes register.
    return found == records.end() ? nullptr : &found->second;
}
