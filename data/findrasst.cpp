/*
 * Reads and writes one distance in the table behind the data source. cell checks both place
 * numbers against 1 to LastPlace, makes the row of the first place current through its field "0"
 * and returns the field named by the second place.
 */
#include "data/findrasst.h"

namespace data {

using platform::Dataset;
using platform::Field;

namespace {

bool hasRowAndField(int place)
{
    return place >= 1 && place <= T_FindRasst::LastPlace;
}

} // namespace

Field *T_FindRasst::cell(int rowPlace, int fieldPlace) const
{
    Dataset *t = m_dataSource ? m_dataSource->dataset() : nullptr;
    if (!t || !t->active() || !hasRowAndField(rowPlace) || !hasRowAndField(fieldPlace))
        return nullptr;
    // The row is found by its place, whatever rows the table holds.
    if (!t->locate(QStringLiteral("0"), QVariant(double(rowPlace))))
        return nullptr;
    // The field name is the decimal place number: place 12 reads field "12".
    return t->findField(QString::number(fieldPlace));
}

double T_FindRasst::GetDistance()
{
    const Field *f = cell(m_fromPlace, m_toPlace);
    return f ? f->asFloat() : 0;
}

void T_FindRasst::SetDistance(double km)
{
    // Both directions are checked before anything is edited, so one is never written without the
    // other.
    if (km < 0 || !cell(m_toPlace, m_fromPlace) || !cell(m_fromPlace, m_toPlace))
        return;
    Dataset *t = m_dataSource->dataset();
    for (const auto &[row, column] : {std::pair{m_fromPlace, m_toPlace}, std::pair{m_toPlace, m_fromPlace}}) {
        // cell is called again for each direction because locating moves the current row; field f
        // belongs to that row.
        Field *f = cell(row, column);
        t->edit();
        f->setAsFloat(km);
        t->post();
    }
}

} // namespace data
