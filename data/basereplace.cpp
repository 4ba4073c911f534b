#include "data/basereplace.h"

#include "platform/system/errors.h"
#include "platform/system/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <filesystem>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace data {

namespace {

// The plan, a text file in Tmp:
//   Kelvoran replace plan
//   kind import|restore
//   aside replaced-XXXXXX        the folder of Tmp that keeps the replaced files
//   replaced <file>              a file of Base replaced, kept in the aside folder
//   placed <file>                a file placed where Base had none
//   end
const QLatin1String kPlanName("replace.plan");
const QLatin1String kPlanHeader("Kelvoran replace plan");
const QLatin1String kStagingPrefix("stage-");
const QLatin1String kAsidePrefix("replaced-");

struct PlanFile {
    QString name;
    bool replaced = false;
};

struct Plan {
    ReplaceKind kind = ReplaceKind::Restore;
    QString aside; // a folder name of Tmp
    QList<PlanFile> files;
};

std::function<void(int)> &stepHook()
{
    static std::function<void(int)> hook;
    return hook;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString tmpFolder()
{
    return platform::programPath(QStringLiteral("Tmp"));
}

QString planPath()
{
    return QDir(tmpFolder()).filePath(kPlanName);
}

bool linkFile(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::create_hard_link(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
                                      error);
    return !error;
}

bool existsOnDisk(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Flushes a file or a folder's entries to the disk. False when the disk reports an
// error; a file system that cannot sync counts as done.
bool syncToDisk(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    ::close(fd);
    return synced;
#else
    Q_UNUSED(path);
    return true;
#endif
}

void step(int &number)
{
    ++number;
    if (stepHook())
        stepHook()(number);
}

// A name the plan may hold: one entry of its folder.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QByteArray planText(const Plan &plan)
{
    QString text = kPlanHeader + QLatin1Char('\n');
    text += QStringLiteral("kind ")
        + (plan.kind == ReplaceKind::Import ? QStringLiteral("import") : QStringLiteral("restore")) + QLatin1Char('\n');
    text += QStringLiteral("aside ") + plan.aside + QLatin1Char('\n');
    for (const PlanFile &file : plan.files)
        text += (file.replaced ? QStringLiteral("replaced ") : QStringLiteral("placed ")) + file.name
            + QLatin1Char('\n');
    text += QStringLiteral("end\n");
    return text.toUtf8();
}

// The plan of Tmp; false when there is none or it does not read whole.
bool readPlan(Plan *plan)
{
    QFile file(planPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(file.read(1 << 20)).split(QLatin1Char('\n'));
    if (lines.size() < 4 || lines.first() != kPlanHeader)
        return false;
    bool ended = false;
    bool kindRead = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (ended) {
            if (!line.isEmpty())
                return false;
            continue;
        }
        const QString word = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (line == QLatin1String("end")) {
            ended = true;
        } else if (word == QLatin1String("kind") && (rest == QLatin1String("import") || rest == QLatin1String("restore"))) {
            plan->kind = rest == QLatin1String("import") ? ReplaceKind::Import : ReplaceKind::Restore;
            kindRead = true;
        } else if (word == QLatin1String("aside") && isPlainName(rest) && rest.startsWith(kAsidePrefix)) {
            plan->aside = rest;
        } else if ((word == QLatin1String("replaced") || word == QLatin1String("placed")) && isPlainName(rest)) {
            plan->files.append(PlanFile{rest, word == QLatin1String("replaced")});
        } else {
            return false;
        }
    }
    return ended && kindRead && !plan->aside.isEmpty();
}

void writePlan(const Plan &plan)
{
    QSaveFile file(planPath());
    const QByteArray text = planText(plan);
    bool written = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
#ifdef Q_OS_UNIX
    written = written && ::fsync(file.handle()) == 0;
#endif
    if (!written || !file.commit() || !syncToDisk(tmpFolder()))
        throw platform::FileError(QStringLiteral("Не удалось записать файл ") + native(planPath()));
}

// The plan removed for good; false when it stays.
bool removePlan()
{
    if (!QFile::remove(planPath()) && existsOnDisk(planPath()))
        return false;
    syncToDisk(tmpFolder());
    return true;
}

// Base as before the plan: each replaced file back from the aside folder, each file
// placed where none was removed. Returns the first file that could not be put back,
// empty when Base is whole again.
QString undoPlan(const Plan &plan)
{
    const QDir base(platform::programPath(QStringLiteral("Base")));
    const QDir aside(QDir(tmpFolder()).filePath(plan.aside));
    QString failed;
    for (const PlanFile &file : plan.files) {
        const QString inBase = base.filePath(file.name);
        bool done = true;
        if (file.replaced) {
            // Not yet set aside: Base still holds the file. A second link of the file
            // in Base is left as it is by the move.
            if (existsOnDisk(aside.filePath(file.name)))
                done = moveFile(aside.filePath(file.name), inBase);
        } else if (existsOnDisk(inBase)) {
            done = QFile::remove(inBase);
        }
        if (!done && failed.isEmpty())
            failed = inBase;
    }
    if (!syncToDisk(base.path()) && failed.isEmpty())
        failed = base.path();
    return failed;
}

QString interruptedText(ReplaceKind kind)
{
    return kind == ReplaceKind::Import ? QStringLiteral("Импорт данных был прерван")
                                       : QStringLiteral("Восстановление данных было прервано");
}

// Removes what interrupted operations left in Tmp: staging folders, set-aside folders
// but `keep`, and partial plans.
void removeLeftovers(const QString &keep)
{
    const QDir tmp(tmpFolder());
    const QStringList entries =
        tmp.entryList({kStagingPrefix + QLatin1Char('*'), kAsidePrefix + QLatin1Char('*'), kPlanName + QLatin1String(".*")},
                      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        if (name == keep)
            continue;
        const QString path = tmp.filePath(name);
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

} // namespace

bool moveFile(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), error);
    return !error;
}

void setReplaceStepHook(std::function<void(int step)> hook)
{
    stepHook() = std::move(hook);
}

void replaceInBase(const QString &folder, const QStringList &names, ReplaceKind kind)
{
    const QDir staged(folder);
    const QDir base(platform::programPath(QStringLiteral("Base")));
    if (!QDir().mkpath(base.path()))
        throw platform::FileError(QStringLiteral("Не удалось создать каталог ") + native(base.path()));
    // The files replaced wait here, beside the staging folder, until all new ones are in.
    QDir().mkpath(tmpFolder());
    QTemporaryDir aside(QDir(tmpFolder()).filePath(kAsidePrefix + QLatin1String("XXXXXX")));
    if (!aside.isValid())
        throw platform::FileError(QStringLiteral("Не удалось создать каталог в ") + native(tmpFolder()));

    Plan plan{kind, QFileInfo(aside.path()).fileName(), {}};
    for (const QString &name : names)
        plan.files.append(PlanFile{name, existsOnDisk(base.filePath(name))});
    writePlan(plan);
    int steps = 0;
    step(steps);

    QString failed;
    // First every replaced file set aside: a second link keeps it in Base until the new
    // one takes its name.
    for (const PlanFile &file : plan.files) {
        if (!file.replaced)
            continue;
        if (!linkFile(base.filePath(file.name), aside.filePath(file.name))
            && !moveFile(base.filePath(file.name), aside.filePath(file.name))) {
            failed = base.filePath(file.name);
            break;
        }
        step(steps);
    }
    if (failed.isEmpty() && !syncToDisk(aside.path()))
        failed = aside.path();
    // Then the new files in.
    qsizetype placed = 0;
    for (qsizetype i = 0; failed.isEmpty() && i < plan.files.size(); ++i) {
        const QString &name = plan.files[i].name;
        if (!moveFile(staged.filePath(name), base.filePath(name))) {
            failed = base.filePath(name);
        } else {
            placed = i + 1;
            step(steps);
        }
    }
    // The new files and Base's entries durable before the plan goes.
    for (qsizetype i = 0; failed.isEmpty() && i < plan.files.size(); ++i)
        if (!syncToDisk(base.filePath(plan.files[i].name)))
            failed = base.filePath(plan.files[i].name);
    if (failed.isEmpty() && !syncToDisk(base.path()))
        failed = base.path();
    if (failed.isEmpty()) {
        step(steps);
        if (removePlan())
            return;
        failed = planPath();
    }

    QString text = QStringLiteral("Не удалось заменить файл ") + native(failed);
    // The new files go back to the caller's folder; the plan puts the rest back.
    for (qsizetype i = 0; i < placed; ++i)
        moveFile(base.filePath(plan.files[i].name), staged.filePath(plan.files[i].name));
    if (!undoPlan(plan).isEmpty() || !removePlan()) {
        // The next start tries again from the plan.
        aside.setAutoRemove(false);
        text += QStringLiteral("\nПрежние файлы сохранены в ") + native(aside.path());
    }
    throw platform::FileError(text);
}

ReplaceRecovery recoverInterruptedReplace()
{
    ReplaceRecovery result;
    if (!QFileInfo(tmpFolder()).isDir())
        return result;
    QString keep;
    Plan plan;
    if (readPlan(&plan)) {
        result.kind = plan.kind;
        const QString failed = undoPlan(plan);
        if (failed.isEmpty() && removePlan()) {
            result.outcome = ReplaceRecovery::Outcome::Undone;
            result.message = interruptedText(plan.kind) + QStringLiteral("; данные восстановлены в прежнем виде.");
        } else {
            result.outcome = ReplaceRecovery::Outcome::Failed;
            keep = plan.aside;
            result.message = interruptedText(plan.kind) + QStringLiteral(", и восстановить данные не удалось: ")
                + QStringLiteral("не удалось заменить файл ") + native(failed.isEmpty() ? planPath() : failed)
                + QStringLiteral(".\nПрежние файлы сохранены в ") + native(QDir(tmpFolder()).filePath(plan.aside))
                + QLatin1Char('.');
        }
    } else if (existsOnDisk(planPath())) {
        // A plan that does not read was never acted on: a whole one is written before
        // the first move.
        QFile::remove(planPath());
    }
    removeLeftovers(keep);
    return result;
}

} // namespace data
