// The gas-kind dialog: its controls, showing for the current car, and the close that
// writes the car.
#include "desk/findgaz.h"

#include "data/dm.h"
#include "platform/skin/messageboxes.h"
#include "platform/skin/modalwindow.h"
#include "platform/system/numfmt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

TFind_Gaz *Find_Gaz = nullptr;

namespace {

// These strings are what gets written into the car's Marka_Gaz field and compared against it when
// the dialog is shown.
const QString kCPG = QStringLiteral("СПГ");
const QString kGCN = QStringLiteral("СНГ");

// Every read and write goes to the cars table's current row, so the dialog works on whichever car
// that table stands on.
platform::Field *carField(data::TDM *dm, const char *name)
{
    return dm->clCars.fieldByName(QLatin1String(name));
}

} // namespace

TFind_Gaz::TFind_Gaz(data::TDM *dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_dm(dm)
{
    setObjectName(QStringLiteral("Find_Gaz"));
    setWindowTitle(QStringLiteral("Выбор вида газа"));
    createControls();
    platform::connectHandler(chCPG, &QRadioButton::clicked, this, &TFind_Gaz::chCPGClick);
    platform::connectHandler(chGCN, &QRadioButton::clicked, this, &TFind_Gaz::chGCNClick);
    platform::connectHandler(btExit, &QPushButton::clicked, this, &TFind_Gaz::btExitClick);
    Find_Gaz = this;
}

TFind_Gaz::~TFind_Gaz()
{
    // A later dialog replaces the pointer, and destroying an earlier one then leaves it alone.
    if (Find_Gaz == this)
        Find_Gaz = nullptr;
}

void TFind_Gaz::createControls()
{
    auto *column = new QVBoxLayout(this);
    // The dialog takes its size from the layout and cannot be resized.
    column->setSizeConstraint(QLayout::SetFixedSize);
    lbInstruction = new QLabel(
        QStringLiteral("Поставьте галочку напротив того вида газа, который используется в Вашем "
                       "автомобиле.Затем укажите коэффциент изменения объема газа по отношению к 1 литру "
                       "бензина.\n"
                       "     для СПГ: 1куб.м.±0,1  = 1л. бензина.\n"
                       "     для СНГ: 1,22л .±0,10  = 1л. бензина;"));
    lbInstruction->setObjectName(QStringLiteral("lbInstruction"));
    lbInstruction->setWordWrap(true);
    // The fixed width of the wrapped instruction sets the width of the whole dialog.
    lbInstruction->setFixedWidth(470);
    column->addWidget(lbInstruction);

    chCPG = new QRadioButton(QStringLiteral("СПГ (сжиженный природный газ)"));
    chCPG->setObjectName(QStringLiteral("chCPG"));
    chGCN = new QRadioButton(QStringLiteral("СНГ (сжиженный нефтяной газ)"));
    chGCN->setObjectName(QStringLiteral("chGCN"));
    column->addWidget(chCPG);
    column->addWidget(chGCN);

    auto *coefficient = new QHBoxLayout;
    btKoeff = new QLineEdit;
    btKoeff->setObjectName(QStringLiteral("btKoeff"));
    btKoeff->setFixedWidth(70);
    auto *label = new QLabel(QStringLiteral("Коэффициент изменения объема газа, по отношению к 1 литру бензина"));
    label->setBuddy(btKoeff);
    coefficient->addWidget(label);
    coefficient->addWidget(btKoeff);
    column->addLayout(coefficient);

    auto *bottom = new QHBoxLayout;
    btExit = new QPushButton(QStringLiteral("Выход"));
    btExit->setObjectName(QStringLiteral("btExit"));
    // With autoDefault off, the button is not pressed by Enter typed into the coefficient field.
    btExit->setAutoDefault(false);
    bottom->addStretch();
    bottom->addWidget(btExit);
    column->addLayout(bottom);
}

void TFind_Gaz::ShowModal()
{
    if (const QScreen *s = screen()) {
        // adjustSize runs first, so the centring uses the final size.
        adjustSize();
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->availableGeometry()).topLeft());
    }
    platform::execModal(*this);
}

void TFind_Gaz::setVisible(bool visible)
{
    // The handler runs only when a hidden dialog is shown, so the controls hold the car's values
    // when first painted.
    if (visible && !isVisible())
        platform::runHandler([this] { FormShow(); });
    QDialog::setVisible(visible);
}

void TFind_Gaz::done(int result)
{
    // QDialog's close event rejects through here, so Exit and Esc also run FormClose. When it is
    // refused, the dialog stays visible and the close event is ignored.
    if (!platform::runHandler([this] { FormClose(); }))
        return;
    QDialog::done(result);
}

void TFind_Gaz::choose(QRadioButton *box, void (TFind_Gaz::*click)())
{
    // setChecked from code emits no clicked signal, so the handler is called directly to write the
    // kind's default coefficient.
    box->setChecked(true);
    (this->*click)();
    box->setFocus();
}

void TFind_Gaz::FormShow()
{
    const QString kind = carField(m_dm, "Marka_Gaz")->asString();
    // A blank or missing kind counts as the first kind; any other stored text as the second.
    if (kind == kCPG || kind.trimmed().isEmpty())
        choose(chCPG, &TFind_Gaz::chCPGClick);
    else
        choose(chGCN, &TFind_Gaz::chGCNClick);
    // A stored positive coefficient replaces the default just written, e.g. 1.25 replaces 1.1.
    // Zero keeps the default.
    const double stored = carField(m_dm, "koeff_gaz")->asFloat();
    if (stored > 0)
        btKoeff->setText(platform::formatGeneral(stored));
}

// The defaults in the locale's decimal format, so that they read back under any locale.
void TFind_Gaz::chCPGClick()
{
    btKoeff->setText(platform::formatGeneral(1.1));
}

void TFind_Gaz::chGCNClick()
{
    // Clicking a kind overwrites any typed coefficient with that kind's default.
    btKoeff->setText(platform::formatGeneral(1.32));
}

void TFind_Gaz::btExitClick()
{
    close();
}

void TFind_Gaz::FormClose()
{
    platform::Dataset &car = m_dm->clCars;
    car.edit();
    // The gas norm is the petrol norm times the coefficient, e.g. 10 × 1.1 gives 11. A norm of
    // zero or less leaves the gas norm untouched.
    const double norm = carField(m_dm, "Norma_rasx")->asFloat();
    if (norm > 0)
        carField(m_dm, "Norma_rasx_Gaz")->setAsFloat(platform::strToFloat(btKoeff->text()) * norm);
    carField(m_dm, "Marka_Gaz")->setAsString(chCPG->isChecked() ? kCPG : kGCN);
    // The coefficient is stored as typed, and the field does the conversion.
    carField(m_dm, "koeff_gaz")->setAsString(btKoeff->text());
    car.post();
}
