/*
 * Checks the message boxes of the skin layer through a scripted responder. Each test queues the
 * answers a ScriptedUi should give, calls a box, then inspects the UiRequest records the responder
 * captured: source, caption, text, kind, buttons, their texts and the check box. Skinned boxes
 * come from SkinMessage, plain ones from showMessage, confirm and showErrorBox, and MessageHandler
 * picks one of the two. Some tests turn a request into a real QMessageBox with createMessageBox
 * and inspect it without running it. The last tests show that an unexpected box, an answer of the
 * wrong kind or an unused answer fails the test.
 */
#include "platform/skin/messageboxes.h"
#include "platform/skin/messagehandler.h"
#include "platform/skin/skinmessage.h"
#include "platform/skin/testing/scriptedui.h"
#include "platform/system/errors.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace platform;
using platform::testing::ScriptedUi;

namespace {

// Every plain box and the error box are expected to carry this caption, so it has to match the
// application title the plain-box code uses.
const QString kTitle = QStringLiteral("Путевой лист ф.3");

// ---- the skinned box ----

struct ButtonSetCase {
    // The set passed to messageDlg, then the buttons expected in the request and their skin
    // labels, both in the same order.
    MessageButtons set;
    QList<MessageButton> buttons;
    QStringList texts;
};

TEST(SkinMessageTest, ButtonSetsShowTheSkinTexts)
{
    const ButtonSetCase cases[] = {
        {MessageButtons::Ok, {MessageButton::Ok}, {"ОК"}},
        {MessageButtons::OkCancel, {MessageButton::Ok, MessageButton::Cancel}, {"Да", "Отменить"}},
        {MessageButtons::YesNo, {MessageButton::Yes, MessageButton::No}, {"&Да", "&Нет"}},
        {MessageButtons::Close, {MessageButton::Close}, {"Закрыть"}},
    };
    SkinMessage box;
    for (const ButtonSetCase &c : cases) {
        // A new responder for each case, so that the count restarts at zero and every case
        // consumes exactly its own answer.
        ScriptedUi ui;
        // Pressing the last button of the set shows that the pressed button comes back unchanged;
        // for Ok and Close the set has only one button.
        ui.press(c.buttons.last());
        EXPECT_EQ(box.messageDlg("текст", "ОШИБКА!", MessageKind::Error, c.set), c.buttons.last());
        ASSERT_EQ(ui.count(), 1);
        const UiRequest &r = ui.last();
        EXPECT_EQ(r.kind, UiRequestKind::Message);
        EXPECT_EQ(r.source, MessageSource::Skinned);
        EXPECT_EQ(r.caption, "ОШИБКА!");
        EXPECT_EQ(r.text, "текст");
        EXPECT_EQ(r.messageKind, MessageKind::Error);
        EXPECT_EQ(r.buttons, c.buttons);
        // The skin's own labels are expected here, not Qt's. The Yes/No labels carry an
        // accelerator marker and the Ok/Cancel ones do not.
        EXPECT_EQ(r.buttonTexts, c.texts);
        EXPECT_FALSE(r.checkBoxShown);
    }
}

TEST(SkinMessageTest, EmptyCaptionTakesTheKindsOwnCaption)
{
    SkinMessage box;
    ScriptedUi ui;
    // One queued answer for each of the three boxes below.
    ui.press(MessageButton::Ok).press(MessageButton::Ok).press(MessageButton::Ok);
    box.messageDlg("a", QString(), MessageKind::Warning, MessageButtons::Ok);
    box.messageDlg("b", QString(), MessageKind::Error, MessageButtons::Ok);
    // A non-empty caption is kept as given, even when it differs only in letter case from the
    // caption of its kind.
    box.messageDlg("c", "ВНИМАНИЕ!", MessageKind::Warning, MessageButtons::Ok);
    EXPECT_EQ(ui.requests()[0].caption, "Внимание");
    EXPECT_EQ(ui.requests()[1].caption, "Ошибка");
    EXPECT_EQ(ui.requests()[2].caption, "ВНИМАНИЕ!");
}

TEST(SkinMessageTest, CheckBoxIsShownOnlyWhenSwitchedOnAndReadBack)
{
    SkinMessage box;
    ScriptedUi ui;
    // The second argument of press is whether the check box is ticked in that answer.
    ui.press(MessageButton::Yes, true).press(MessageButton::No, false).press(MessageButton::Ok, true);

    // The switch stays on for every later call until it is switched off again.
    box.setShowCheckBox(true);
    EXPECT_EQ(box.messageDlg("q", "Внимание!", MessageKind::Confirmation, MessageButtons::YesNo),
              MessageButton::Yes);
    EXPECT_TRUE(ui.last().checkBoxShown);
    EXPECT_EQ(ui.last().checkBoxText, "Не показывать в будущем это сообщение.");
    EXPECT_TRUE(box.checkBoxChecked());

    // Every showing starts unticked.
    box.messageDlg("q", "Внимание!", MessageKind::Confirmation, MessageButtons::YesNo);
    EXPECT_FALSE(box.checkBoxChecked());

    // Without the box a ticked answer means nothing.
    box.setShowCheckBox(false);
    // The third answer is ticked, yet checkBoxChecked reads false because no check box was shown.
    box.messageDlg("m", "ВНИМАНИЕ!", MessageKind::Warning, MessageButtons::Ok);
    EXPECT_FALSE(ui.last().checkBoxShown);
    EXPECT_TRUE(ui.last().checkBoxText.isEmpty());
    EXPECT_FALSE(box.checkBoxChecked());
}

TEST(SkinMessageTest, ClosingTheBoxOtherwiseAnswersNone)
{
    SkinMessage box;
    ScriptedUi ui;
    // None is the answer for a box closed without pressing any of its buttons.
    ui.press(MessageButton::None);
    EXPECT_EQ(box.messageDlg("q", "Внимание!", MessageKind::Confirmation, MessageButtons::YesNo),
              MessageButton::None);
}

// The real box that runs without a responder; built, never executed.
TEST(SkinMessageTest, RealSkinnedBoxHasCaptionIconButtonsOneFontAndCheckBox)
{
    SkinMessage skin;
    skin.setShowCheckBox(true);
    // request builds the UiRequest without showing anything. createMessageBox then turns it into a
    // QMessageBox that this test owns and never runs.
    const UiRequest r = skin.request("строка 1\r\nстрока 2", "ВНИМАНИЕ!", MessageKind::Warning,
                                     MessageButtons::YesNo);
    std::unique_ptr<QMessageBox> box(createMessageBox(r));
    EXPECT_EQ(box->windowTitle(), "ВНИМАНИЕ!");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    // The CR LF pair in the text arrives in the box as a single LF.
    EXPECT_EQ(box->text(), "строка 1\nстрока 2");
    // The program's font, text and buttons alike.
    EXPECT_EQ(box->font().family(), QApplication::font().family());
    // QMessageBox arranges its buttons in a platform-dependent order, so the texts are sorted
    // before they are compared.
    const QList<QAbstractButton *> buttons = box->buttons();
    ASSERT_EQ(buttons.size(), 2);
    QStringList texts;
    for (QAbstractButton *b : buttons) {
        texts << b->text();
        EXPECT_EQ(b->font().family(), QApplication::font().family());
    }
    texts.sort();
    EXPECT_EQ(texts, QStringList({"&Да", "&Нет"}));
    ASSERT_NE(box->checkBox(), nullptr);
    EXPECT_EQ(box->checkBox()->text(), "Не показывать в будущем это сообщение.");
    EXPECT_FALSE(box->checkBox()->isChecked());
}

TEST(SkinMessageTest, RealBoxIconFollowsTheKind)
{
    // Error maps to the Critical icon and Confirmation maps to Question. A box with no kind shows
    // no icon.
    const std::pair<MessageKind, QMessageBox::Icon> cases[] = {
        {MessageKind::None, QMessageBox::NoIcon},
        {MessageKind::Warning, QMessageBox::Warning},
        {MessageKind::Error, QMessageBox::Critical},
        {MessageKind::Information, QMessageBox::Information},
        {MessageKind::Confirmation, QMessageBox::Question},
    };
    SkinMessage skin;
    for (const auto &[kind, icon] : cases) {
        std::unique_ptr<QMessageBox> box(createMessageBox(skin.request("t", "c", kind, MessageButtons::Ok)));
        EXPECT_EQ(box->icon(), icon);
        // setShowCheckBox is never called on this SkinMessage, so no check box is built.
        EXPECT_EQ(box->checkBox(), nullptr);
    }
}

// ---- plain boxes and the error box ----

TEST(PlainBoxesTest, MessageConfirmationAndErrorBoxCarryTheApplicationTitle)
{
    ScriptedUi ui;
    // Four answers for the four calls: Ok for the plain message, Cancel and Yes for the two
    // confirmations, Ok for the error box.
    ui.press(MessageButton::Ok).press(MessageButton::Cancel).press(MessageButton::Yes).press(MessageButton::Ok);

    showMessage("сообщение");
    EXPECT_EQ(confirm("удалить?", MessageButtons::OkCancel), MessageButton::Cancel);
    EXPECT_EQ(confirm("продолжить?", MessageButtons::YesNo), MessageButton::Yes);
    showErrorBox("сбой");

    ASSERT_EQ(ui.count(), 4);
    const QList<UiRequest> &r = ui.requests();
    // Plain messages have no kind and show only Ok. Confirmations come from a source of their own
    // with the Confirmation kind. The error box has the AppError source and the Error kind.
    EXPECT_EQ(r[0].source, MessageSource::Plain);
    EXPECT_EQ(r[0].caption, kTitle);
    EXPECT_EQ(r[0].buttons, QList<MessageButton>{MessageButton::Ok});
    EXPECT_EQ(r[0].messageKind, MessageKind::None);
    EXPECT_EQ(r[1].source, MessageSource::PlainConfirm);
    EXPECT_EQ(r[1].buttons, QList<MessageButton>({MessageButton::Ok, MessageButton::Cancel}));
    EXPECT_EQ(r[1].messageKind, MessageKind::Confirmation);
    EXPECT_EQ(r[2].buttons, QList<MessageButton>({MessageButton::Yes, MessageButton::No}));
    EXPECT_EQ(r[2].caption, kTitle);
    EXPECT_EQ(r[3].source, MessageSource::AppError);
    EXPECT_EQ(r[3].messageKind, MessageKind::Error);
    EXPECT_EQ(r[3].caption, kTitle);
    EXPECT_EQ(r[3].text, "сбой");
}

TEST(PlainBoxesTest, RealPlainBoxKeepsTheDefaultFont)
{
    // The request is filled in by hand, so the plain path of createMessageBox is tried without any
    // responder.
    UiRequest r;
    r.source = MessageSource::Plain;
    r.caption = kTitle;
    r.text = "t";
    r.buttons = {MessageButton::Ok};
    r.buttonTexts = {"ОК"};
    std::unique_ptr<QMessageBox> box(createMessageBox(r));
    // This rules out only the one family; it does not say which font the default is.
    EXPECT_NE(box->font().family(), "Times New Roman");
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().first()->text(), "ОК");
}

TEST(PlainBoxesTest, RunHandlerShowsTheExceptionAndKeepsWhatWasDone)
{
    ScriptedUi ui;
    ui.press(MessageButton::Ok).press(MessageButton::Ok);
    int written = 0;
    // runHandler returns false when the callable throws and shows the exception text in an
    // AppError box. Work done before the throw stays done.
    EXPECT_FALSE(runHandler([&] {
        written = 1;
        throw ConversionError("'abc' не является правильным числом.");
    }));
    EXPECT_EQ(written, 1);
    // A standard exception of another type is reported in the same way, through its message.
    EXPECT_FALSE(runHandler([] { throw std::runtime_error("plain failure"); }));
    // Without an exception it returns true and shows nothing, which is why three calls give only
    // two boxes.
    EXPECT_TRUE(runHandler([&] { written = 2; }));
    EXPECT_EQ(written, 2);

    ASSERT_EQ(ui.count(), 2);
    EXPECT_EQ(ui.requests()[0].source, MessageSource::AppError);
    EXPECT_EQ(ui.requests()[0].text, "'abc' не является правильным числом.");
    EXPECT_EQ(ui.requests()[1].text, "plain failure");
}

TEST(PlainBoxesTest, ConnectedHandlersRunGuarded)
{
    // No Q_OBJECT macro is needed, because the connection uses a pointer to a member function, not
    // a slot name.
    struct Receiver : QObject {
        int runs = 0;
        void fail()
        {
            ++runs;
            throw AppError(QStringLiteral("Файл занят."));
        }
    } receiver;
    QObject sender;
    ScriptedUi ui;
    ui.press(MessageButton::Ok).press(MessageButton::Ok);
    // connectHandler guards the slot, so an exception thrown from it ends up in an error box.
    connectHandler(&sender, &QObject::objectNameChanged, &receiver, &Receiver::fail);
    connectHandler(&sender, &QObject::objectNameChanged, &receiver, [] { throw std::runtime_error("второй"); });
    // Both handlers run and both throw, so two boxes appear in the order the handlers were
    // connected. fail ran once.
    sender.setObjectName(QStringLiteral("x")); // a signal with an argument the handlers do not take
    EXPECT_EQ(receiver.runs, 1);
    ASSERT_EQ(ui.count(), 2);
    EXPECT_EQ(ui.requests()[0].source, MessageSource::AppError);
    EXPECT_EQ(ui.requests()[0].text, "Файл занят.");
    EXPECT_EQ(ui.requests()[1].text, "второй");
}

// MessageHandler uses the skinned box only when both the skin message and the skin data are set.
// With either one null it falls back to the plain boxes.
TEST(MessageHandlerTest, SkinnedOnlyWithBothSkinObjects)
{
    SkinMessage box;
    SkinData skin;
    struct Case {
        SkinMessage *box;
        SkinData *skin;
        MessageSource source;
    };
    for (const Case &c : {Case{&box, &skin, MessageSource::Skinned}, Case{&box, nullptr, MessageSource::Plain},
                          Case{nullptr, &skin, MessageSource::Plain}}) {
        MessageHandler messages;
        messages.setSkinMessage(c.box);
        messages.setSkinData(c.skin);
        ScriptedUi ui;
        ui.press(MessageButton::Ok).press(MessageButton::Cancel);
        // Skinned, the caption shown is the upper-case one checked below. Plain, the application
        // title replaces it.
        messages.showMessage(QStringLiteral("Ошибка"), kCaptionError.toString(), MessageKind::Error);
        // ask takes two texts. The first is shown by the skinned box and the last by the plain
        // confirmation.
        EXPECT_EQ(messages.ask(QStringLiteral("Удалить запись?"), kCaptionQuestion.toString(), MessageKind::Warning,
                               MessageButtons::OkCancel, QStringLiteral("Удалить путевой лист?")),
                  MessageButton::Cancel);
        // Two requests in every case: the message and then the question. Because the questions
        // differ, the recorded text tells which path answered.
        ASSERT_EQ(ui.count(), 2);
        const bool skinned = c.source == MessageSource::Skinned;
        EXPECT_EQ(ui.requests()[0].source, c.source);
        EXPECT_EQ(ui.requests()[0].caption, skinned ? QStringLiteral("ОШИБКА!") : kTitle);
        EXPECT_EQ(ui.requests()[1].source, skinned ? MessageSource::Skinned : MessageSource::PlainConfirm);
        EXPECT_EQ(ui.requests()[1].text, skinned ? "Удалить запись?" : "Удалить путевой лист?");
        EXPECT_EQ(ui.requests()[1].buttons, QList<MessageButton>({MessageButton::Ok, MessageButton::Cancel}));
    }
}

// ---- file and folder dialogs ----

TEST(DialogSeamTest, DialogsAreAnsweredThroughTheSeam)
{
    // choose queues the answers to dialogs. An empty string is what Qt's file dialogs return when
    // they are cancelled.
    ScriptedUi ui;
    ui.choose(UiRequestKind::OpenFile, "/tmp/a.cds")
        .choose(UiRequestKind::SaveFile, QString())
        .choose(UiRequestKind::Folder, "/tmp/BackUp");
    // Each wrapper passes its caption, directory and filter to the responder and returns the
    // responder's answer.
    EXPECT_EQ(getOpenFileName("Открыть", "/tmp", "*.cds"), "/tmp/a.cds");
    EXPECT_EQ(getSaveFileName("Сохранить", "/tmp", "*.zip"), QString());
    EXPECT_EQ(getExistingDirectory("Папка", "/home"), "/tmp/BackUp");
    ASSERT_EQ(ui.count(), 3);
    EXPECT_EQ(ui.requests()[0].kind, UiRequestKind::OpenFile);
    EXPECT_EQ(ui.requests()[0].caption, "Открыть");
    EXPECT_EQ(ui.requests()[0].directory, "/tmp");
    EXPECT_EQ(ui.requests()[0].filter, "*.cds");
    EXPECT_EQ(ui.requests()[1].kind, UiRequestKind::SaveFile);
    EXPECT_EQ(ui.requests()[2].kind, UiRequestKind::Folder);
    EXPECT_EQ(ui.requests()[2].directory, "/home");
}

// ---- the scripted responder itself ----

TEST(ScriptedUiTest, InstallsItsResponderAndPutsBackThePreviousOne)
{
    // The responder in force before the test is saved here and put back at the end, so that later
    // tests keep it.
    const UiResponder outer = uiResponder();
    // Clearing it first makes the state after the scope observable.
    setUiResponder({});
    {
        ScriptedUi ui;
        EXPECT_TRUE(hasUiResponder());
    }
    // When ScriptedUi is destroyed it puts back the previous responder, here the empty one.
    EXPECT_FALSE(hasUiResponder());
    setUiResponder(outer);
}

TEST(ScriptedUiTest, UnexpectedBoxFailsTheTest)
{
    // EXPECT_NONFATAL_FAILURE passes only if the block raises a non-fatal failure whose message
    // contains the given substring.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUi ui;
            showMessage("никто не ждал");
        },
        "Unexpected plain box");
}

// The queued answer is meant for an open-file dialog, but a message box arrives instead.
TEST(ScriptedUiTest, AnswerOfTheWrongKindFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUi ui;
            ui.choose(UiRequestKind::OpenFile, "x");
            showMessage("m");
        },
        "another kind");
}

// The check for unused answers runs when ui is destroyed at the end of the block.
TEST(ScriptedUiTest, UnusedAnswerFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUi ui;
            ui.press(MessageButton::Ok);
        },
        "never used");
}

} // namespace
