#pragma once

#include "platform/dataset/dataset.h"

namespace data {

// The distance table: the row of place k holds k in its field "0" and, in field "j", the
// distance in km from place k to place j. Only places 1 to 399 have a row and a field;
// a distance never written reads as 0. Every write stores both directions.
class T_FindRasst {
public:
    static constexpr int LastPlace = 399;

    void setDataSource(platform::DataSource *ds) { m_dataSource = ds; }
    void setFromPlace(int place) { m_fromPlace = place; }
    void setToPlace(int place) { m_toPlace = place; }

    // The distance from the one place to the other; 0 when either has no row or field.
    double GetDistance();
    // Stores a distance of 0 or more for both directions; nothing when a place has no
    // row or field.
    void SetDistance(double km);

private:
    // Makes the row of the place current and returns the field of the other place;
    // null when either is missing.
    platform::Field *cell(int rowPlace, int fieldPlace) const;

    platform::DataSource *m_dataSource = nullptr;
    int m_fromPlace = 0;
    int m_toPlace = 0;
};

} // namespace data
