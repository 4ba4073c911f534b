// The program started on the program folder given as the first argument, as a user starts
// it, then every job of a user's day done in it (sessionmeasure.h) as many times as the
// second argument says (1 when absent). Prints the resident memory after the start as
// "start <MB>", one line per job: "job <ms> <previews> <pages> <resident MB> <peak MB>
// <name>", and after each session "session <resident MB> <peak MB>". Run by bench_session.
#include "bench/sessionmeasure.h"

#include "platform/system/programfolder.h"
#include "platform/system/terminate.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: measure_session <program folder> [sessions]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    startupbench::beforeApplication();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Замер сеанса, путевой лист ф.3"));
    startupbench::afterApplication();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    platform::setProgramFolder(folder);
    platform::setProgramFileName(QStringLiteral("Kelvoran"));
    const int sessions = argc > 2 ? std::max(1, atoi(argv[2])) : 1;

    sessionmeasure::Session session(QDir(folder).filePath(QStringLiteral("BackUp")));
    if (!session.started()) {
        std::fprintf(stderr, "measure_session: another copy runs\n");
        return 1;
    }
    if (platform::terminationRequested()) {
        std::fprintf(stderr, "measure_session: the tables did not load\n");
        return 1;
    }
    std::printf("start %.1f\n", session.startMB());
    std::fflush(stdout);
    for (int i = 0; i < sessions; ++i) {
        session.run([](const sessionmeasure::Job &j) {
            std::printf("job %.0f %d %d %.1f %.1f %s\n", j.ms, j.previews, j.pages, j.rssMB, j.peakMB,
                        j.name.toUtf8().constData());
            std::fflush(stdout);
        });
        std::printf("session %.1f %.1f\n", sessionmeasure::residentMB(), sessionmeasure::peakMB());
        std::fflush(stdout);
    }
    for (const QString &m : session.messages())
        std::fprintf(stderr, "box: %s\n", m.simplified().toUtf8().constData());
    return 0;
}
