#pragma once
// What copies of the program appending to one history at once must leave:
// each copy's records whole and in the order it wrote them (addresses
// "<prefix>0", "<prefix>1" ... up to `each` of them).
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/HistoryRecord.h"

namespace tovrin::test {

inline void ExpectEachCopysRecordsInOrder(const std::vector<app::HistoryRecord>& records,
                                          std::initializer_list<const char*> prefixes, int each) {
    for (const char* prefix : prefixes) {
        int next = 0;
        for (const app::HistoryRecord& record : records) {
            if (record.newAddress.starts_with(prefix)) {
                EXPECT_EQ(record.newAddress, prefix + std::to_string(next++));
            }
        }
        EXPECT_EQ(next, each) << prefix;
    }
}

}  // namespace tovrin::test
