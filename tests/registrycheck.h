#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "common/foundation/classregistry.h"
#include "common/foundation/ptstream.h"

// A persistence file names each object by its class: reading one back must make an
// object of that same class, and so must a copy.
inline void ExpectMadeAgainFromItsName(const char* name)
{
    SCOPED_TRACE(name);
    const ClassRecord* record = ClassRegistry::Find(name);
    ASSERT_NE(record, nullptr);
    const std::unique_ptr<Persistent> made(record->creator());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassName(), name);
    const std::unique_ptr<Persistent> clone(made->Clone());
    EXPECT_EQ(clone->GetClassName(), name);

    optstream out;
    out.WritePointer(made.get());
    iptstream in(out.Bytes(), StreamSource::Memory);
    const std::unique_ptr<Persistent> back(in.ReadOwnedPointer<Persistent>());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetClassName(), name);
}
