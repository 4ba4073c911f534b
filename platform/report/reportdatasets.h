#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace platform {

class Dataset;

// The tables that templates see, by their report names ("f3", "Rez", "Car", ...).
// Names are matched without regard to letter case. The registry does not own the
// tables; a table that is destroyed drops out of it.
class ReportDatasets {
public:
    void add(const QString &name, Dataset *dataset); // replaces a table of the same name
    void remove(const QString &name);
    void clear();
    Dataset *dataset(const QString &name) const; // nullptr when unknown
    QStringList names() const;

private:
    struct Entry {
        QString name;
        QPointer<Dataset> dataset;
    };
    QList<Entry> m_entries;
};

} // namespace platform
