// The report engine's boxes, dialogs and preview as the UI test seam sees them.

#include "tests/desk/reporttemplates.h"

#include "platform/report/report.h"
#include "platform/skin/testing/scriptedui.h"

#include <QFileInfo>
#include <QLineEdit>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using namespace desktest;
using platform::MessageButton;
using platform::MessageKind;
using platform::MessageSource;
using platform::PreviewButton;
using platform::Report;
using platform::UiRequestKind;
using platform::testing::ScriptedUi;

QByteArray twoBoxes()
{
    // mSum calls RoundTo through the fixture's handler, which returns 1.24, so it prints 1.24 × 2
    // = 2,48.
    return templateXml(memo("mTitle", "Путевые листы") + memo("mSum", "[RoundTo(1.236, -2) * 2]"));
}

struct SeamReport : ::testing::Test {
    Report report;
    void SetUp() override
    {
        // The handler ignores the function name: it returns 1.24 when the first argument is above
        // 1 and 0 otherwise.
        report.addFunction(QStringLiteral("Function RoundTo(const AValue: Double; const ADigit: Integer): Double ;"));
        report.setOnUserFunction([](const QString &, const QVariantList &args) -> QVariant {
            return args.value(0).toDouble() > 1 ? 1.24 : 0.0;
        });
    }
};

TEST_F(SeamReport, ScriptErrorBoxIsAMessageOfTheSeam)
{
    ScriptedUi ui;
    ui.press(MessageButton::Ok);
    // NoSuchFunction is not registered, so preparation fails with the engine's error box, and the
    // one queued Ok answers it.
    ASSERT_TRUE(report.loadFromData(templateXml(memo("m", "[NoSuchFunction(1)]"))));
    EXPECT_FALSE(report.showReport());
    ASSERT_EQ(ui.count(), 1); // no preview after a failed preparation
    const platform::UiRequest &r = ui.last();
    EXPECT_EQ(r.kind, UiRequestKind::Message);
    EXPECT_EQ(r.source, MessageSource::ReportEngine);
    EXPECT_EQ(r.caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(r.messageKind, MessageKind::Error);
    EXPECT_EQ(r.buttons, QList<MessageButton>{MessageButton::Ok});
    EXPECT_TRUE(r.text.contains(QStringLiteral("NoSuchFunction"))) << r.text.toStdString();
}

TEST_F(SeamReport, TakenPreviewRecordsThePreparedTexts)
{
    ScriptedUi ui;
    // The preview is accepted and recorded instead of shown, so showReport returns true.
    ui.takePreview();
    ASSERT_TRUE(report.loadFromData(twoBoxes()));
    report.setPreviewButtons(PreviewButton::Print | PreviewButton::Export);
    EXPECT_TRUE(report.showReport());
    ASSERT_EQ(ui.previews().size(), 1);
    const platform::UiRequest r = ui.previews().first();
    EXPECT_EQ(r.caption, QStringLiteral("Предварительный просмотр"));
    EXPECT_EQ(r.reportPages, 1);
    // The preview request records the button mask given to setPreviewButtons.
    EXPECT_EQ(r.reportButtons, int(PreviewButton::Print) | int(PreviewButton::Export));
    EXPECT_EQ(ui.previewTexts("mTitle"), QStringList{"Путевые листы"});
    EXPECT_EQ(ui.previewTexts("mSum"), QStringList{"2,48"});
    ASSERT_EQ(r.reportTexts.size(), 2);
    // Page indexes start at 0.
    EXPECT_EQ(r.reportTexts[0].page, 0);
}

// Runs `body` with the failures it raises caught, and gives their messages.
template <typename Body>
QStringList failuresOf(Body body)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // body runs inside the scope, so the fake reporter collects its failures; the normal
        // reporter is back before the results are read.
        body();
    }
    QStringList out;
    for (int i = 0; i < results.size(); ++i)
        out << QString::fromUtf8(results.GetTestPartResult(i).message());
    return out;
}

TEST_F(SeamReport, UnexpectedPreviewOrErrorBoxFailsInsteadOfWaiting)
{
    // The test program installs failOnUnexpectedUi(); no ScriptedUi is active here.
    ASSERT_TRUE(report.loadFromData(twoBoxes()));
    // The preview has no script to answer it, so exactly one failure naming the report preview is
    // raised instead of waiting.
    QStringList failures = failuresOf([this] { EXPECT_TRUE(report.showReport()); });
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("report preview"))) << failures[0].toStdString();

    ASSERT_TRUE(report.loadFromData(templateXml(memo("m", "[NoSuchFunction(1)]"))));
    failures = failuresOf([this] { EXPECT_FALSE(report.showReport()); });
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("report engine box"))) << failures[0].toStdString();
}

TEST_F(SeamReport, PreviewFileDialogsAndMessagesGoThroughTheSeam)
{
    ASSERT_TRUE(report.loadFromData(twoBoxes()));
    ASSERT_TRUE(report.prepareReport());
    platform::ReportPreview preview(report.preparedReport(),
                                    PreviewButton::Save | PreviewButton::Export | PreviewButton::Find);
    TempProgramFolder folder;
    const QString pdf = folder.path(QStringLiteral("waybill"));

    ScriptedUi ui;
    // The answers are consumed in order: a save path without an extension, a cancelled save, a
    // cancelled export, then Ok for the search box.
    ui.choose(UiRequestKind::SaveFile, pdf)
        .choose(UiRequestKind::SaveFile, QString()) // cancelled: nothing written
        .choose(UiRequestKind::SaveFile, QString())
        .press(MessageButton::Ok);
    preview.action(PreviewButton::Save)->trigger();
    // The extension is added to the chosen path, and the file has content.
    EXPECT_TRUE(QFileInfo(pdf + QStringLiteral(".pdf")).size() > 0);
    preview.action(PreviewButton::Save)->trigger();
    preview.action(PreviewButton::Export)->trigger();
    preview.findChild<QLineEdit *>()->setText(QStringLiteral("Луна"));
    preview.action(PreviewButton::Find)->trigger();

    // Four requests: two save dialogs, the export dialog and the not-found message, whose caption
    // and text the engine sets.
    ASSERT_EQ(ui.count(), 4);
    const auto &r = ui.requests();
    EXPECT_EQ(r[0].caption, QStringLiteral("Сохранить в PDF"));
    EXPECT_EQ(r[0].filter, QStringLiteral("Файлы PDF (*.pdf)"));
    EXPECT_EQ(r[2].caption, QStringLiteral("Экспорт в Excel"));
    EXPECT_EQ(r[2].filter, QStringLiteral("Книги Excel (*.xlsx)"));
    EXPECT_EQ(r[3].source, MessageSource::ReportEngine);
    EXPECT_EQ(r[3].caption, QStringLiteral("Поиск"));
    EXPECT_EQ(r[3].text, QStringLiteral("Текст не найден."));
    // Only the first save wrote a file; the cancelled save and the cancelled export wrote nothing.
    EXPECT_EQ(QDir(folder.dir.path()).entryList(QDir::Files), QStringList{"waybill.pdf"});
}

} // namespace
