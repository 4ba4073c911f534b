/*
 * Builds the fixed-size "О программе" dialog: a title panel, a panel naming the libraries and data
 * with their licences, and an exit button that rejects the dialog. The version tag is two labels
 * side by side: a fixed prefix, and a label filled from data::GetFileVersionText() each time the
 * dialog goes from hidden to shown. The global AboutBox points at the most recently constructed
 * box until that box is destroyed.
 */
#include "desk/about.h"

#include "data/archive.h"
#include "platform/skin/messageboxes.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutBox *AboutBox = nullptr;

namespace {

QLabel *titleLine(const QString &text, int pointSize)
{
    // The label has no parent until the caller adds it to a layout.
    auto *l = new QLabel(text);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSize(pointSize);
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// With CustomizeWindowHint only the given hints apply, so the title bar shows the title and none
// of the usual buttons. QDialog still rejects on Escape.
TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    auto *column = new QVBoxLayout(this);

    auto *title = new QFrame;
    title->setObjectName(QStringLiteral("Panel1"));
    title->setFrameShape(QFrame::StyledPanel);
    auto *titleColumn = new QVBoxLayout(title);
    titleColumn->addWidget(titleLine(QStringLiteral("Программа"), 14));
    titleColumn->addWidget(titleLine(QStringLiteral("формирования путевого листа ф.№ 3 легкового автомобиля"), 12));

    // Read together the two labels give the tag, "Б_6.2".
    auto *version = new QHBoxLayout;
    // With zero spacing, a right-aligned prefix and a left-aligned value at equal stretch, the two
    // labels meet in the middle and read as one word.
    version->setSpacing(0);
    Name_ver = new QLabel(QStringLiteral("Б_"));
    Name_ver->setObjectName(QStringLiteral("Name_ver"));
    Name_ver->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // This label stays empty until FormShow fills it.
    Rez = new QLabel;
    Rez->setObjectName(QStringLiteral("Rez"));
    Rez->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (QLabel *l : {Name_ver, Rez}) {
        QFont f = l->font();
        f.setPointSize(12);
        f.setBold(true);
        l->setFont(f);
        version->addWidget(l, 1);
    }
    Rez->setAccessibleName(QStringLiteral("Версия набора данных"));
    titleColumn->addLayout(version);
    column->addWidget(title);

    auto *parts = new QFrame;
    parts->setObjectName(QStringLiteral("Panel2"));
    parts->setFrameShape(QFrame::StyledPanel);
    auto *partsColumn = new QVBoxLayout(parts);
    Components = new QLabel(QStringLiteral(
        "Программа построена на библиотеках:\n"
        "  Qt 6 — GNU LGPL 3;\n"
        "  QuaZip — GNU LGPL 2.1 с исключением для статической компоновки;\n"
        "  zlib — лицензия zlib;\n"
        "  libxlsxwriter — лицензия BSD (2 пункта).\n"
        "Список городов (Base\\Naselenie.cds): набор данных «Города России» (HFLabs / DaData.ru), "
        "численность населения по данным Википедии; лицензия CC BY-SA 4.0."));
    Components->setObjectName(QStringLiteral("Components"));
    Components->setWordWrap(true);
    // Selectable so the licence text can be copied.
    Components->setTextInteractionFlags(Qt::TextSelectableByMouse);
    partsColumn->addWidget(Components);
    // A stretch of 1 gives this panel all the spare height of the fixed-size dialog.
    column->addWidget(parts, 1);

    auto *bottom = new QHBoxLayout;
    btExit = new QPushButton(QStringLiteral("Выход"));
    btExit->setObjectName(QStringLiteral("btExit"));
    bottom->addStretch();
    bottom->addWidget(btExit);
    bottom->addStretch();
    column->addLayout(bottom);

    setFixedSize(531, 309);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
    // A later box takes over the global.
    AboutBox = this;
}

TAboutBox::~TAboutBox()
{
    // A box that is no longer the global leaves it alone, so destroying an older box does not
    // clear a newer one.
    if (AboutBox == this)
        AboutBox = nullptr;
}

void TAboutBox::setVisible(bool visible)
{
    // FormShow runs only when the dialog goes from hidden to shown, and before the base class
    // shows it, so the tag is current at the first paint.
    if (visible && !isVisible())
        platform::runHandler([this] { FormShow(); });
    QDialog::setVisible(visible);
}

void TAboutBox::FormShow()
{
    Rez->setText(data::GetFileVersionText());
}
