#include "loadfile.h"
#include "dm.h"
#include "messages.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/tablefile.h"
#include "platform/system/programfolder.h"
#include "platform/system/terminate.h"

#include <QDir>
#include <QFileInfo>

namespace data {

QString fatalLoadMessage(const QString &firstLine, const QString &path)
{
    const QChar cr(13);
    return firstLine + cr + QDir::toNativeSeparators(path) + cr
           + QStringLiteral("Выполнение программы будет остановлено.") + cr
           + QStringLiteral("Возможно потребуется перезагрузка компьютера.");
}

namespace {
void tableLoadFailed(const QString &path)
{
    plainMessage(fatalLoadMessage(QStringLiteral("Ошибка при загрузке файла базы данных:"), path));
    platform::requestTerminate();
}
} // namespace

void reportLoadFailed(const QString &path)
{
    plainMessage(fatalLoadMessage(QStringLiteral("Ошибка при загрузке файла отчета:"), path));
    platform::requestTerminate();
}

bool LoadTableFile(platform::Dataset *table, const QString &relativeName)
{
    const QString path = platform::programPath(relativeName);
    if (!QFileInfo(path).isFile()) {
        tableLoadFailed(path);
        return false;
    }
    try {
        platform::TablePacket packet = platform::readTableFile(path);
        if (DM && table == &DM->clRez_Car)
            TDM::checkRezCarFields(packet.fields);
        table->loadFromPacket(std::move(packet));
    } catch (const std::exception &) {
        tableLoadFailed(path);
        return false;
    }
    return true;
}

void SaveTableFile(platform::Dataset *table, const QString &relativeName)
{
    table->saveToFile(platform::programPath(relativeName));
}

} // namespace data
