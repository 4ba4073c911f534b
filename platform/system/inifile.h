#pragma once

#include <QString>

namespace platform {

// Settings file in the Windows INI layout, cp1251. Section and key names are matched
// without regard to letter case. Nothing is cached: every read parses the file as it
// is, every write reaches the file at once (through an atomic replace), so several
// objects on one file never disagree. A failed write throws FileError.
class IniFile {
public:
    explicit IniFile(QString fileName);

    const QString &fileName() const { return m_fileName; }

    // Absent key: the default. Present with an empty value: the empty text.
    QString readString(const QString &section, const QString &key, const QString &def) const;
    void writeString(const QString &section, const QString &key, const QString &value);

    // Absent, empty or not an integer: the default.
    int readInteger(const QString &section, const QString &key, int def) const;
    void writeInteger(const QString &section, const QString &key, int value);

    // Read as an integer: 0 is false, any other integer true; stored as "1" / "0".
    bool readBool(const QString &section, const QString &key, bool def) const;
    void writeBool(const QString &section, const QString &key, bool value);

    bool valueExists(const QString &section, const QString &key) const;

private:
    bool lookup(const QString &section, const QString &key, QString *value) const;
    QString m_fileName;
};

} // namespace platform
