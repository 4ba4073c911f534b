// The frame common to the four steps of the questionnaire, and its opener's host.
#include "fuel/questionnaire_p.h"

#include "platform/skin/messageboxes.h"
#include "platform/skin/schemestyle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace fuel {

namespace {

QuestionnaireHost &hostSlot()
{
    static QuestionnaireHost host;
    return host;
}

} // namespace

void setQuestionnaireHost(QuestionnaireHost host)
{
    hostSlot() = std::move(host);
}

namespace questionnaire {

QToolButton *pictureButton(const QString &objectName, const QString &hint, QStyle::StandardPixmap picture, int size)
{
    auto *b = new QToolButton;
    b->setObjectName(objectName);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setIcon(platform::standardIcon(picture));
    b->setIconSize(QSize(size, size));
    return b;
}

void centreOnScreen(QWidget *window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

void showPage()
{
    if (hostSlot().showPage)
        hostSlot().showPage();
}

QString carRegistration()
{
    return hostSlot().carRegistration ? hostSlot().carRegistration() : QString();
}

} // namespace questionnaire

TQuestionnaireStep::TQuestionnaireStep(const QString &objectName, const QString &title)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(objectName);
    setWindowTitle(title);
    resize(647, 419);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(6, 6, 6, 6);
    outer->addLayout(m_body, 1);

    auto *bottom = new QFrame;
    bottom->setObjectName(QStringLiteral("Panel1"));
    bottom->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(bottom);
    row->setContentsMargins(4, 2, 4, 2);
    Hand_rigth = questionnaire::pictureButton(QStringLiteral("Hand_rigth"), QStringLiteral("Далее"), QStyle::SP_ArrowForward, 32);
    Hand_left = questionnaire::pictureButton(QStringLiteral("Hand_left"), QStringLiteral("Назад"), QStyle::SP_ArrowBack, 32);
    Hand_rigth->setAutoRaise(true);
    Hand_left->setAutoRaise(true);
    // Parented forward first: the forward button comes first in the tab order, and the
    // step's controls, made later, follow the two buttons.
    Hand_rigth->setParent(bottom);
    Hand_left->setParent(bottom);
    row->addWidget(Hand_left);
    row->addStretch();
    row->addWidget(Hand_rigth);
    outer->addWidget(bottom);

    platform::connectHandler(Hand_left, &QToolButton::clicked, this, &TQuestionnaireStep::Hand_leftClick);
    platform::connectHandler(Hand_rigth, &QToolButton::clicked, this, &TQuestionnaireStep::Hand_rigthClick);
}

TQuestionnaireStep::~TQuestionnaireStep() = default;

void TQuestionnaireStep::showEvent(QShowEvent *e)
{
    if (!e->spontaneous()) {
        // Texts that wrap need their height at the window's width: a step whose panels
        // take more than the window has grows before it is centred.
        if (QLayout *l = layout(); l && l->hasHeightForWidth()) {
            // Panels shown or hidden just before have asked for a new layout: first that.
            for (int i = 0; i < 4; ++i)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            l->activate();
            const int needed = l->totalHeightForWidth(width());
            if (needed > height())
                resize(width(), needed);
        }
        questionnaire::centreOnScreen(this);
        // Each showing starts on the forward button.
        Hand_rigth->setFocus(Qt::OtherFocusReason);
    }
    QWidget::showEvent(e);
}

void TQuestionnaireStep::closeEvent(QCloseEvent *e)
{
    // The steps are left only through their buttons.
    e->ignore();
    if (isVisible())
        platform::runHandler([this] { Hand_leftClick(); });
}

} // namespace fuel
