/*
 * Every call reads the whole cp1251 file into lines and walks them; lookup stops at the first
 * section whose name matches regardless of case and the first matching key in it. writeString
 * edits the same spot in the line list, then writes the whole file back with CRLF endings through
 * QSaveFile. The integer and bool calls convert text and go through the string ones.
 */
#include "platform/system/inifile.h"
#include "platform/system/cp1251.h"
#include "platform/system/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace platform {
namespace {

QStringList readLines(const QString &fileName)
{
    QFile f(fileName);
    // A missing or unreadable file gives no lines, so reads return their defaults and the first
    // write creates the file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    // Splitting on LF and chopping a CR reads both LF and CRLF files; the empty piece after a
    // final newline is dropped, so 'a\r\nb\r\n' gives two lines and a rewrite adds no blank line.
    QStringList lines = fromCp1251(bytes).split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool sectionName(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool keyLine(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return false;
    // Only the first '=' splits, so the value may hold more of them; a line without one, a blank
    // line or one starting with ';' is no key.
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = t.left(eq).trimmed();
    if (value) {
        QString v = t.mid(eq + 1).trimmed();
        // One pair of like quotes around the value is removed, so 'a b' in quotes reads as a b; a
        // lone quote or an unlike pair is kept.
        if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
            && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

QString oneLine(QString v)
{
    // Line breaks become spaces, so a written value stays on its line and cannot turn into a key
    // or section on the next read.
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

} // namespace

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName)) {}

bool IniFile::lookup(const QString &section, const QString &key, QString *value) const
{
    const QStringList lines = readLines(m_fileName);
    bool inSection = false;
    for (const QString &line : lines) {
        QString name;
        if (sectionName(line, &name)) {
            if (inSection)
                return false; // only the first section of that name counts
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        // Keys before any section, or in other sections, are skipped; of duplicate keys the first
        // wins.
        if (!inSection)
            continue;
        QString k;
        if (keyLine(line, &k, value) && k.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    QString v;
    return lookup(section, key, &v);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    QString v;
    return lookup(section, key, &v) ? v : def;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    QStringList lines = readLines(m_fileName);
    const QString entry = key + QLatin1Char('=') + oneLine(value);

    qsizetype sectionLine = -1;
    qsizetype lastContent = -1; // last non-blank line of the section
    bool done = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name;
        if (sectionName(lines[i], &name)) {
            if (sectionLine >= 0)
                break;
            if (name.compare(section, Qt::CaseInsensitive) == 0) {
                sectionLine = i;
                lastContent = i;
            }
            continue;
        }
        if (sectionLine < 0)
            continue;
        if (!lines[i].trimmed().isEmpty())
            lastContent = i;
        QString k;
        if (keyLine(lines[i], &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0) {
            // The key keeps its spelling in the file, so writing width over Width leaves Width= in
            // place.
            lines[i] = k + QLatin1Char('=') + oneLine(value);
            done = true;
            break;
        }
    }
    if (!done) {
        if (sectionLine >= 0) {
            // Inserting after the last non-blank line keeps the blank lines that part this section
            // from the next one below the new key; an empty section gets the key right after its
            // header.
            lines.insert(lastContent + 1, entry);
        } else {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QString());
            lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            lines.append(entry);
        }
    }

    QByteArray bytes;
    for (const QString &l : lines) {
        bytes += toCp1251(l);
        bytes += "\r\n";
    }
    // Unbuffered, so that a failed write is seen before the file is replaced.
    QSaveFile f(m_fileName);
    bool ok = f.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    // write may take only part of the data, so the loop goes on until all is written; a call that
    // writes nothing or fails stops it.
    for (qint64 done = 0; ok && done < bytes.size();) {
        const qint64 n = f.write(bytes.constData() + done, bytes.size() - done);
        ok = n > 0;
        done += n;
    }
    if (!ok || !f.flush() || !f.commit()) {
        // The reason is taken before cancelWriting, which drops the temporary file and leaves the
        // old file as it was.
        const QString reason = f.errorString();
        f.cancelWriting();
        throw FileError(QStringLiteral("Не удалось записать файл настроек %1: %2")
                            .arg(QDir::toNativeSeparators(m_fileName), reason));
    }
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    QString v;
    if (!lookup(section, key, &v))
        return def;
    bool ok = false;
    int n = 0;
    // '$1F' and '0x1F' are both read as hexadecimal 31; text such as 12abc is no integer and gives
    // the default.
    if (v.startsWith(QLatin1Char('$')))
        n = v.mid(1).toInt(&ok, 16);
    else if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        n = v.mid(2).toInt(&ok, 16);
    else
        n = v.toInt(&ok, 10);
    return ok ? n : def;
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // Any non-zero integer is true: 2 reads as true, yes as the default.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace platform
