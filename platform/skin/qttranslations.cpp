#include "platform/skin/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <clocale>

namespace platform {

namespace {

constexpr char kRussian[] = "ru_RU.UTF-8";

bool namesRussian(const QByteArray &value)
{
    return value.startsWith("ru");
}

// Texts of Qt's file dialogs that its Russian catalogue of this Qt lacks.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") == 0) {
            if (qstrcmp(sourceText, "Folder") == 0)
                return QStringLiteral("Папка");
            if (qstrcmp(sourceText, "File") == 0)
                return QStringLiteral("Файл");
            if (qstrcmp(sourceText, "%1 File") == 0)
                return QStringLiteral("Файл %1");
            if (qstrcmp(sourceText, "Drive") == 0)
                return QStringLiteral("Диск");
            if (qstrcmp(sourceText, "Unknown") == 0)
                return QStringLiteral("Неизвестно");
        }
        return QString();
    }
};

} // namespace

void useRussianSystemLocale()
{
    // Qt reads LC_ALL, then LC_MESSAGES, LC_TIME or LC_NUMERIC, then LANG, and takes
    // LANGUAGE's first language when it differs.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LC_TIME", "LC_NUMERIC"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty() && !namesRussian(value))
            qputenv(name, kRussian);
    }
    if (!namesRussian(qgetenv("LANG")))
        qputenv("LANG", kRussian);
    const QByteArray language = qgetenv("LANGUAGE");
    if (!language.isEmpty() && !namesRussian(language))
        qputenv("LANGUAGE", "ru");
}

void useRussianLocale()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The C library's formatting of numbers stays the portable one: libraries write
    // numbers into files with it.
    std::setlocale(LC_NUMERIC, "C");
}

QFileDialog::Options fileDialogOptions()
{
    const char *messages = std::setlocale(LC_MESSAGES, nullptr);
    if (messages && qstrncmp(messages, "ru", 2) == 0)
        return {};
    return QFileDialog::DontUseNativeDialog;
}

bool installQtTranslations()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    bool base = false;
    QCoreApplication::installTranslator(new MissingQtTexts(QCoreApplication::instance()));
    // Widgets, dialogs and the core's error texts; the script engine's messages.
    for (const char *name : {"qtbase", "qtdeclarative"}) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (!translator->load(russian, QLatin1String(name), QStringLiteral("_"), folder)) {
            delete translator;
            continue;
        }
        QCoreApplication::installTranslator(translator);
        base = base || qstrcmp(name, "qtbase") == 0;
    }
    return base;
}

} // namespace platform
