// The program started on the program folder given as the first argument, as a user starts
// it, then the analysis report of the handler given as the second argument ("itmCar1Click",
// ...) run from the analysis window as many times as the third argument says (1 when
// absent). Prints one line per run: milliseconds from the click to the preview shown, the
// pages, then the current and peak resident memory in MB once the preview is closed.
// Run by bench_analysis.
#include "bench/analysismeasure.h"

#include "platform/system/programfolder.h"
#include "platform/system/terminate.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: measure_analysis <program folder> <handler> [runs]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    startupbench::beforeApplication();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Путевой лист ф.3, замер анализа"));
    startupbench::afterApplication();
    platform::setProgramFolder(QString::fromLocal8Bit(argv[1]));
    platform::setProgramFileName(QStringLiteral("Kelvoran"));
    const QString handler = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 1;

    analysismeasure::Started program;
    if (!program.program().frmAnaliz) {
        std::fprintf(stderr, "measure_analysis: another copy runs\n");
        return 1;
    }
    if (platform::terminationRequested()) {
        std::fprintf(stderr, "measure_analysis: the tables did not load\n");
        return 1;
    }
    for (int i = 0; i < runs; ++i) {
        const analysismeasure::Figures f = program.run(handler);
        if (f.ms < 0) {
            std::fprintf(stderr, "measure_analysis: no preview was shown\n");
            return 1;
        }
        std::printf("%.1f %d %.1f %.1f\n", f.ms, f.pages, f.rssMB, f.peakMB);
        std::fflush(stdout);
    }
    return 0;
}
