// One start of the journal on the program folder given as the argument, as the program
// starts, up to the journal painted offscreen. Prints one line: milliseconds from main()
// to the painted journal, processor milliseconds, peak and current resident memory in kB.
// Run by bench_startup.
#include "bench/startupmeasure.h"

#include "app/programstart.h"
#include "platform/system/programfolder.h"
#include "platform/system/terminate.h"

#include <QApplication>
#include <cstdio>
#include <ctime>

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    if (argc != 2) {
        std::fprintf(stderr, "usage: measure_startup <program folder>\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    startupbench::beforeApplication();
    QApplication application(argc, argv);
    // A title of its own: a copy of the program running meanwhile does not make this one
    // a second copy.
    QApplication::setApplicationName(QStringLiteral("Путевой лист ф.3, замер"));
    startupbench::afterApplication();
    platform::setProgramFolder(QString::fromLocal8Bit(argv[1]));
    platform::setProgramFileName(QStringLiteral("Kelvoran"));

    app::Program program;
    if (!startupbench::createAndLoad(program, app::programHooks())) {
        std::fprintf(stderr, "measure_startup: another copy runs\n");
        return 1;
    }
    if (platform::terminationRequested()) {
        std::fprintf(stderr, "measure_startup: the tables did not load\n");
        return 1;
    }
    if (!startupbench::showUntilPainted(program.zurnal.get())) {
        std::fprintf(stderr, "measure_startup: the journal was not painted\n");
        return 1;
    }
    const qint64 visible = clock.elapsed();
    const qint64 cpu = qint64(std::clock()) * 1000 / CLOCKS_PER_SEC;
    std::printf("%lld %lld %lld %lld\n", visible, cpu, startupbench::statusKb("VmHWM:"),
                startupbench::statusKb("VmRSS:"));
    std::fflush(stdout);
    return 0;
}
