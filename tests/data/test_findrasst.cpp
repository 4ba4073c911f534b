#include "data/findrasst.h"
#include "data/tableschema.h"

#include <gtest/gtest.h>

namespace {

using data::T_FindRasst;

// A distance table holding the rows of some places, in the order given.
class Distances : public ::testing::Test {
protected:
    void load(std::initializer_list<int> places)
    {
        platform::TablePacket p;
        p.fields = data::linkTableFields();
        for (int k : places) {
            platform::Row r(400);
            r[0] = double(k);
            p.rows.push_back(std::move(r));
        }
        table.loadFromPacket(std::move(p));
        table.addIndex(QStringLiteral("eIndex1"), QStringLiteral("0"));
        table.setIndexName(QStringLiteral("eIndex1"));
    }
    T_FindRasst between(int from, int to)
    {
        T_FindRasst r;
        r.setDataSource(&source);
        r.setFromPlace(from);
        r.setToPlace(to);
        return r;
    }
    double get(int from, int to) { return between(from, to).GetDistance(); }
    void set(int from, int to, double km) { between(from, to).SetDistance(km); }

    platform::Dataset table{QStringLiteral("clLinkTable")};
    platform::DataSource source{QStringLiteral("dsLinkTable"), &table};
};

TEST_F(Distances, AWrittenDistanceReadsBackInBothDirections)
{
    load({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(get(3, 7), 0); // never written
    set(3, 7, 42.5);
    EXPECT_EQ(get(7, 3), 42.5);
    EXPECT_EQ(get(3, 7), 42.5);
    set(7, 3, 40);
    EXPECT_EQ(get(3, 7), 40);
    set(3, 7, -1); // a negative distance is not stored
    EXPECT_EQ(get(3, 7), 40);
    set(4, 4, 0);
    EXPECT_EQ(get(4, 4), 0);
    EXPECT_EQ(table.fieldByName(QStringLiteral("4"))->value(), QVariant(0.0));
}

// A place is found by the number in its row, not by counting rows: a table with missing
// or reordered rows, or a place beyond the table, touches no other place's distances.
TEST_F(Distances, PlacesOutsideTheTableReadZeroAndStoreNothing)
{
    load({2, 1, 3, 9, 4});
    set(9, 3, 15);
    EXPECT_EQ(get(3, 9), 15);
    const platform::TablePacket before = table.toPacket();
    struct Case {
        int from;
        int to;
    };
    for (const Case c : {Case{3, 5}, Case{5, 3}, Case{0, 3}, Case{3, 0}, Case{400, 3}, Case{3, 400}, Case{1, 401},
                         Case{-2, 1}}) {
        SCOPED_TRACE(testing::Message() << c.from << "-" << c.to);
        set(c.from, c.to, 99);
        EXPECT_EQ(get(c.from, c.to), 0);
    }
    EXPECT_EQ(table.toPacket().rows, before.rows);

    T_FindRasst none;
    none.setFromPlace(1);
    none.setToPlace(2);
    none.SetDistance(5);
    EXPECT_EQ(none.GetDistance(), 0);
}

} // namespace
