// Starts as the programs start, then prints what Qt's file dialog shows of a folder:
// one line per entry, its name, size, type and date as the dialog's model gives them;
// and a number printed by the C library.
#include "platform/skin/qttranslations.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileSystemModel>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    platform::useRussianSystemLocale();
    QApplication app(argc, argv);
    platform::useRussianLocale();
    platform::installQtTranslations();
    if (argc < 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QFileSystemModel model;
    QEventLoop loop;
    QObject::connect(&model, &QFileSystemModel::directoryLoaded, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    const QModelIndex root = model.setRootPath(folder);
    loop.exec();
    for (int r = 0; r < model.rowCount(root); ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << model.index(r, c, root).data().toString();
        std::printf("%s\n", cells.join(QLatin1Char('|')).toUtf8().constData());
    }
    std::printf("%.1f\n", 1.5);
    return 0;
}
