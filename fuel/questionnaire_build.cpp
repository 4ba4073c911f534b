// Construction of the four steps of the questionnaire: their controls, texts, hints and
// connections. What the controls do is in questionnaire_steps.cpp.
#include "fuel/questionnaire_p.h"

#include "data/dm.h"
#include "platform/richtext/richview.h"
#include "platform/skin/messageboxes.h"
#include "platform/widgets/wrapcheckbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace fuel {

// The four step windows set these pointers in their constructors and clear them in their
// destructors only while they still point at themselves. The steps' handlers and panel rules
// dereference them without a check, so all four steps must exist before any step's buttons are
// used.
TF_1 *F_1 = nullptr;
TF_2 *F_2 = nullptr;
TF_3 *F_3 = nullptr;
TF_4 *F_4 = nullptr;

namespace {

// Steps 1 and 2 both use this as the title of the group box that holds their radio choices; the
// two trailing spaces are part of the title.
const QString kTaskCaption = QStringLiteral("Ваш автотранспорт выполняет задачу:  ");

// Both extreme-condition lists of step 4 share these items. Item 0 is the not-counted answer, but
// `list()` starts each list with no item chosen rather than on it.
const QStringList kExtremeItems{
    QStringLiteral("НЕ УЧИТЫВАТЬ"),
    QStringLiteral("в период сезонной распутицы"),
    QStringLiteral("в условиях снежных или песчаных заносов"),
    QStringLiteral("при сильном снегопаде или гололедице"),
    QStringLiteral("при наводнениях или других стихийных бедствиях"),
};
// The two off-road lists of step 4, `snar` and `zagruz`, share these items and also one hint.
const QStringList kOffRoadItems{
    QStringLiteral("НЕ УЧИТЫВАТЬ"),
    QStringLiteral("при работе  в карьерах"),
    QStringLiteral("при движении по полю"),
    QStringLiteral("при вывозке леса и т.п."),
};

// Every label wraps. With a buddy, the label's mnemonic moves focus to that control and the label
// is tied to it as its name; without one, the label names nothing.
QLabel *label(const QString &text, QWidget *buddy = nullptr)
{
    auto *l = new QLabel(text);
    l->setWordWrap(true);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// An explanation above or beside an answer, in a smaller font.
QLabel *explanation(const QString &text)
{
    // Scales the inherited size by 0.9, so a 10-point font becomes 9 points.
    QLabel *l = label(text);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    l->setFont(f);
    return l;
}

// Radio buttons get no hint, unlike checks and lists. Qt makes the radio buttons that share a
// parent auto-exclusive, which is how the group boxes of steps 1 and 2 turn them into one choice.
QRadioButton *radio(const QString &name, const QString &caption)
{
    auto *r = new QRadioButton(caption);
    r->setObjectName(name);
    return r;
}

// `Box` defaults to `QCheckBox`; step 4 passes `WrapCheckBox` for a caption too long for one line.
// Any type built from a caption that accepts `setObjectName` and `setToolTip` fits.
template <typename Box = QCheckBox>
Box *check(const QString &name, const QString &caption, const QString &hint)
{
    auto *c = new Box(caption);
    c->setObjectName(name);
    c->setToolTip(hint);
    return c;
}

// A fixed list without typing and, at design, no item chosen; long items do not widen it.
QComboBox *list(const QString &name, const QStringList &items, const QString &hint)
{
    auto *c = new QComboBox;
    c->setObjectName(name);
    c->addItems(items);
    // Index -1 shows an empty box, so a list stays unanswered until the user or the loaded answers
    // pick an item.
    c->setCurrentIndex(-1);
    c->setToolTip(hint);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The box is sized for at least 16 characters of its items, whatever the longest item's
    // length.
    c->setMinimumContentsLength(16);
    return c;
}

// `maxLength` caps what can be typed: the hour edits pass `kHoursLength` (18) and the winter
// surcharge passes 2.
QLineEdit *edit(const QString &name, const QString &hint, int maxLength)
{
    auto *e = new QLineEdit;
    e->setObjectName(name);
    e->setToolTip(hint);
    e->setMaxLength(maxLength);
    return e;
}

QToolButton *lookupButton(const QString &name, const QString &hint)
{
    // The lookup buttons use a 16-pixel icon, half the size of the frame's 32-pixel forward and
    // back buttons. `pictureButton` also makes the hint the button's accessible name.
    return questionnaire::pictureButton(name, hint, QStyle::SP_FileDialogContentsView, 16);
}

QGroupBox *group(const QString &name, const QString &title)
{
    // `titledGroup` in step 4 passes an empty title here and draws its own heading label instead.
    auto *g = new QGroupBox(title);
    g->setObjectName(name);
    return g;
}

QWidget *panel(const QString &name)
{
    // A bare named container. Callers give it a layout with zero margins so its controls line up
    // with the group around it, and the panel rules and click handlers show or hide it as one
    // unit.
    auto *w = new QWidget;
    w->setObjectName(name);
    return w;
}

platform::RichView *richView(const QString &name, const platform::RichStyles &styles)
{
    auto *v = new platform::RichView(styles);
    v->setObjectName(name);
    // Indents the rich text 20 pixels from the view's left edge.
    v->setLeftMargin(20);
    // Without auto-fill, the Window colour that `paintViewBackground` puts in the palette would
    // not be painted behind the view.
    v->setAutoFillBackground(true);
    return v;
}

// The views of steps 1 and 2 take the scheme's button face as background.
void paintViewBackground(platform::RichView *view)
{
    // Without the data module there is no scheme colour, so the view keeps its style's palette.
    // Both Base and Window are set: the text area paints with Base, and the auto-filled background
    // paints with Window.
    if (!data::DM)
        return;
    QPalette pal = view->palette();
    const QColor face = data::DM->bsSkinData1.colors().buttonFace;
    pal.setColor(QPalette::Base, face);
    pal.setColor(QPalette::Window, face);
    view->setPalette(pal);
}

template <typename Window>
void followSkin(Window *window)
{
    // `Window` must have a `bsBusinessSkinForm1ChangeSkinData` method. The connection only fires
    // on later scheme changes, which is why each constructor also calls that method once itself.
    if (data::DM)
        platform::connectHandler(&data::DM->bsSkinData1, &platform::SkinData::skinChanged, window,
                                 &Window::bsBusinessSkinForm1ChangeSkinData);
}

} // namespace

// --- step 1 --------------------------------------------------------------------------

TF_1::TF_1() : TQuestionnaireStep(QStringLiteral("F_1"), QStringLiteral("Оценка инфраструктуры."))
{
    // Registered first, so `F_1` points at this step for the whole of its construction.
    F_1 = this;
    RV_F1 = richView(QStringLiteral("RV_F1"), platform::questionnaireStyles());
    // The view takes the window title as its accessible name.
    RV_F1->setAccessibleName(windowTitle());
    // Stretch 1: the view takes all spare height, while the choice group below keeps its own
    // height.
    body()->addWidget(RV_F1, 1);

    GroupBox1 = group(QStringLiteral("GroupBox1"), kTaskCaption);
    auto *choices = new QVBoxLayout(GroupBox1);
    v_gorode = radio(QStringLiteral("v_gorode"), QStringLiteral("в городе (населенном пункте)"));
    v_prigorode = radio(QStringLiteral("v_prigorode"), QStringLiteral("в пригороде"));
    za_gorodom = radio(QStringLiteral("za_gorodom"), QStringLiteral("вне пределов городов и пригородных зон"));
    // All three buttons share one group box, so Qt keeps exactly one of them checked from here on.
    for (QRadioButton *r : {v_gorode, v_prigorode, za_gorodom})
        choices->addWidget(r);
    // City is the default. The forward handler tests `za_gorodom`, then `v_prigorode`, and
    // otherwise takes the city.
    v_gorode->setChecked(true);
    body()->addWidget(GroupBox1);

    // Only the city and suburb choices have handlers; both force step 2 onto roads I–III. Choosing
    // outside towns leaves step 2's choice as it was, for the user to set on step 2 itself.
    platform::connectHandler(v_gorode, &QRadioButton::clicked, this, &TF_1::v_gorodeClick);
    platform::connectHandler(v_prigorode, &QRadioButton::clicked, this, &TF_1::v_prigorodeClick);
    followSkin(this);
    // Applies the current scheme's colour now, because the connection made by `followSkin` only
    // reacts to later changes.
    bsBusinessSkinForm1ChangeSkinData();
}

// Clears the global only when it still names this window, so a step registered after this one is
// not erased.
TF_1::~TF_1()
{
    if (F_1 == this)
        F_1 = nullptr;
}

void TF_1::bsBusinessSkinForm1ChangeSkinData()
{
    paintViewBackground(RV_F1);
}

// --- step 2 --------------------------------------------------------------------------

TF_2::TF_2() : TQuestionnaireStep(QStringLiteral("F_2"), QStringLiteral("Оценка качества дорог."))
{
    F_2 = this;
    // The styles are kept in `RVStyle1` and then handed to the view.
    RVStyle1 = platform::questionnaireStyles();
    RV_F2 = richView(QStringLiteral("RV_F2"), RVStyle1);
    RV_F2->setAccessibleName(windowTitle());
    body()->addWidget(RV_F2, 1);

    GroupBox1 = group(QStringLiteral("GroupBox1"), kTaskCaption);
    auto *choices = new QVBoxLayout(GroupBox1);
    road1_3 = radio(QStringLiteral("road1_3"), QStringLiteral("на дорогах I, II и III категорий "));
    road4_5 = radio(QStringLiteral("road4_5"), QStringLiteral("на дорогах IV и V категорий "));
    choices->addWidget(road1_3);
    choices->addWidget(road4_5);
    // Roads I–III are the default; the forward handler maps a checked `road4_5` to choice 1 and
    // anything else to choice 0.
    road1_3->setChecked(true);
    body()->addWidget(GroupBox1);

    followSkin(this);
    bsBusinessSkinForm1ChangeSkinData();
    // Step 2's help text never changes, so `FormCreate` writes it once here. Step 1's text, by
    // contrast, is rebuilt on every showing.
    FormCreate();
}

TF_2::~TF_2()
{
    if (F_2 == this)
        F_2 = nullptr;
}

void TF_2::bsBusinessSkinForm1ChangeSkinData()
{
    paintViewBackground(RV_F2);
}

// --- step 3 --------------------------------------------------------------------------

TF_3::TF_3() : TQuestionnaireStep(QStringLiteral("F_3"), QStringLiteral("Оценка общих условий."))
{
    F_3 = this;

    // The car: air conditioning, run-in, transfer of cars.
    Avto_Panel = group(QStringLiteral("Avto_Panel"), QStringLiteral("Сведения об автомобиле"));
    // Column 0 holds the explanations and column 1 the check boxes. Rows 2 and 3 span both
    // columns, and column 0 takes the spare width.
    auto *car = new QGridLayout(Avto_Panel);
    Ch_Kondits_dvizen = check(QStringLiteral("Ch_Kondits_dvizen"), QStringLiteral("Кондиционер используется в движении?"),
                              QStringLiteral("Поставьте галочку чтобы учесть расход топлива на работу кондиционера во "
                                             "время движения авто."));
    car->addWidget(explanation(QStringLiteral("Поставьте галочку, если кондиционер, или установка \"климат-контроль\", "
                                              "используется в движении.")),
                   0, 0);
    car->addWidget(Ch_Kondits_dvizen, 0, 1);
    ch_Kondits_stoianka = check(QStringLiteral("ch_Kondits_stoianka"), QStringLiteral("Кондиционер используется на стоянке?"),
                                QStringLiteral("Поставьте галочку чтобы учесть расход топлива на работу кондиционера во "
                                               "время стоянки авто."));
    car->addWidget(explanation(QStringLiteral("Поставьте галочку, если кондиционер, или установка \"климат-контроль\", "
                                              "используется на стоянке (независимо от времени года)")),
                   1, 0);
    car->addWidget(ch_Kondits_stoianka, 1, 1);
    // `ch_Kondits_stoiankaClick` shows this panel only while the parking air-conditioning box is
    // ticked.
    Kondits_stoianka_time_Panel = panel(QStringLiteral("Kondits_stoianka_time_Panel"));
    auto *hours = new QHBoxLayout(Kondits_stoianka_time_Panel);
    hours->setContentsMargins(0, 0, 0, 0);
    Kondits_stoianka_time = edit(QStringLiteral("Kondits_stoianka_time"),
                                 QStringLiteral("Суммарное число часов работы кондиционера на стоянке за рейс (за  время "
                                                "выполнения задачи по путевому листу)."),
                                 questionnaire::kHoursLength);
    // Both hour edits have a fixed width of 80 pixels.
    Kondits_stoianka_time->setFixedWidth(80);
    // Stretch 1 on the label pushes the edit to the right-hand edge of the row.
    hours->addWidget(label(QStringLiteral("Укажите количество часов работы кондиционера на стоянке:"), Kondits_stoianka_time), 1);
    hours->addWidget(Kondits_stoianka_time);
    car->addWidget(Kondits_stoianka_time_Panel, 2, 0, 1, 2);

    // Holds the run-in box and the transfer panel side by side; ticking run-in hides the transfer
    // panel.
    Obkatka_Region = group(QStringLiteral("Obkatka_Region"),
                           QStringLiteral("Обкатка нового авто, или авто вышедшего из капитального ремонта."));
    auto *runIn = new QHBoxLayout(Obkatka_Region);
    ch_Obkatka = check(QStringLiteral("ch_Obkatka"), QStringLiteral("Обкатка автомобиля."),
                       QStringLiteral("При обкатке (в т.ч. после капитального ремонта) пробег определяется "
                                      "производителем техники."));
    runIn->addWidget(ch_Obkatka);
    Peregon_Panel = panel(QStringLiteral("Peregon_Panel"));
    auto *transfer = new QHBoxLayout(Peregon_Panel);
    transfer->setContentsMargins(0, 0, 0, 0);
    // Item 0 means no transfer took place; `ch_ObkatkaClick` selects it when run-in is ticked,
    // since the two exclude each other.
    Peregon_avto = list(QStringLiteral("Peregon_avto"),
                        {QStringLiteral("ПЕРЕГОН НЕ ПРОВОДИЛСЯ"),
                         QStringLiteral("перегон своим ходом в одиночном состоянии или колонной"),
                         QStringLiteral("перегон (буксировка) в сдвоенном состоянии"),
                         QStringLiteral("перегон (буксировка) в строенном состоянии")},
                        QStringLiteral("Учесть расход топлива на централизованный перегон авто."));
    transfer->addWidget(label(QStringLiteral("Централизованный перегон автомобилей своим ходом :"), Peregon_avto), 1);
    transfer->addWidget(Peregon_avto, 1);
    runIn->addWidget(Peregon_Panel, 1);
    // Row 3 spans both columns of the car grid.
    car->addWidget(Obkatka_Region, 3, 0, 1, 2);
    car->setColumnStretch(0, 1);
    body()->addWidget(Avto_Panel);

    // The area: city size, altitude, winding roads.
    Region_Panel = group(QStringLiteral("Region_Panel"), QStringLiteral("Сведения о местности и населении"));
    auto *area = new QVBoxLayout(Region_Panel);
    // Among the step 1 choices, only the city choice shows this panel.
    Urban_Panel = panel(QStringLiteral("Urban_Panel"));
    auto *city = new QGridLayout(Urban_Panel);
    city->setContentsMargins(0, 0, 0, 0);
    Urban = list(QStringLiteral("Urban"),
                 {QStringLiteral("НЕ УЧИТЫВАТЬ"), QStringLiteral("до 100 тыс. чел. (при наличии светофоров)"),
                  QStringLiteral("от 100 до 250 тыс. чел."), QStringLiteral("от 250 тыс. до 1,0 млн. чел."),
                  QStringLiteral("от 1,0 млн. до 3,0 млн. чел."), QStringLiteral("свыше 3,0 млн. чел.")},
                 QStringLiteral("Численность жителей в населенном пункте, где авто выполняет задачу."));
    // Opens the city lookup dialog modally through `bsSkinButton2Click`.
    bsSkinButton2 = lookupButton(QStringLiteral("bsSkinButton2"), QStringLiteral("Поиск в базе данных сведений о населении"));
    city->addWidget(explanation(QStringLiteral("      Укажите число жителей проживающих в населенном пункте  где  работает  "
                                               "автомобиль. Для  облегчения  этой процедуры рекомендуется использовать "
                                               "кнопку автозаполнения.")),
                    0, 0, 1, 3);
    city->addWidget(label(QStringLiteral("Число жителей"), Urban), 1, 0);
    city->addWidget(bsSkinButton2, 1, 1);
    // Row 1 holds the caption, the lookup button and the list; column 2 stretches, so only the
    // list widens.
    city->addWidget(Urban, 1, 2);
    city->setColumnStretch(2, 1);
    area->addWidget(Urban_Panel);

    // The step 1 rules show this panel for every place; the step 2 rules hide it for roads IV–V.
    Gora_Panel = panel(QStringLiteral("Gora_Panel"));
    auto *height = new QHBoxLayout(Gora_Panel);
    height->setContentsMargins(0, 0, 0, 0);
    // Index 1, "до 300 м.", is the only answer for which step 3's forward handler can show the
    // plain-terrain box on step 4.
    Visota_nad_morem = list(QStringLiteral("Visota_nad_morem"),
                            {QStringLiteral("НЕ УЧИТЫВАТЬ"), QStringLiteral("до 300 м."), QStringLiteral("от 300 до 800 м."),
                             QStringLiteral("от 801 до 2000 м."), QStringLiteral("от 2001 до 3000 м."),
                             QStringLiteral("свыше 3000 м.")},
                            QStringLiteral("Высота над уровнем моря в горных местностях, где авто выполняет задачу."));
    QLabel *heightText = explanation(QStringLiteral("      При работе автомобиля в ГОРНЫХ местностях: городских и сельских "
                                                    "поселениях и пригородных зонах, укажите высоту над уровнем моря"));
    // Without a caption of its own, the list is named by what it holds, the words its
    // hint opens with; the explanation beside it describes it.
    Visota_nad_morem->setAccessibleName(QStringLiteral("Высота над уровнем моря"));
    // Trimmed because the explanation text opens with six spaces of indentation.
    Visota_nad_morem->setAccessibleDescription(heightText->text().trimmed());
    height->addWidget(heightText, 1);
    height->addWidget(Visota_nad_morem);
    area->addWidget(Gora_Panel);

    // Step 1 shows this panel only outside towns; step 2 shows it for both road choices.
    Povorot_Panel = panel(QStringLiteral("Povorot_Panel"));
    auto *curves = new QVBoxLayout(Povorot_Panel);
    curves->setContentsMargins(0, 0, 0, 0);
    povorot = check(QStringLiteral("povorot"), QStringLiteral("На 100 км пути не менее 500 поворотов"),
                    QStringLiteral("Поставьте галочку при работе авто на дорогах со сложным планом."));
    curves->addWidget(povorot);
    curves->addWidget(explanation(QStringLiteral("      Поставьте галочку  при работе автомобиля вне городов и пригородов, "
                                                 "на дорогах со сложным планом, где в среднем на 1 км. пути имеется более "
                                                 "пяти закруглений радиусом менее 40м (т.е. на 100 км. пути не менее 500 "
                                                 "поворотов).")));
    area->addWidget(Povorot_Panel);
    body()->addWidget(Region_Panel);
    // The stretch keeps both groups at the top when the window is taller than they need.
    body()->addStretch();

    // Only the parking, run-in and lookup controls react at once. The lists and the winding-roads
    // box are read later, when the answers are collected.
    platform::connectHandler(ch_Kondits_stoianka, &QCheckBox::clicked, this, &TF_3::ch_Kondits_stoiankaClick);
    platform::connectHandler(ch_Obkatka, &QCheckBox::clicked, this, &TF_3::ch_ObkatkaClick);
    platform::connectHandler(bsSkinButton2, &QToolButton::clicked, this, &TF_3::bsSkinButton2Click);
}

TF_3::~TF_3()
{
    if (F_3 == this)
        F_3 = nullptr;
}

// --- step 4 --------------------------------------------------------------------------

TF_4::TF_4() : TQuestionnaireStep(QStringLiteral("F_4"), QStringLiteral("Оценка условий эксплуатации"))
{
    // Registered first, like the other steps.
    F_4 = this;

    // Operating modes: a column of its own on the left, extreme conditions on the right.
    Avto_Panel = group(QStringLiteral("Avto_Panel"), QStringLiteral("Режимы работы автомобиля"));
    // The operating-modes column sits on the left at a fixed width; the extreme-conditions panel
    // takes the remaining width.
    auto *modes = new QHBoxLayout(Avto_Panel);
    // This panel gets no layout here. `PlaceOptions` puts its controls at fixed positions, and
    // `StackOptions` replaces that with a column layout.
    Option_Panel = panel(QStringLiteral("Option_Panel"));
    combPerevoz = list(QStringLiteral("combPerevoz"),
                       {QStringLiteral("НЕ УЧИТЫВАТЬ"), QStringLiteral("ниже 20 км./ч."), QStringLiteral("20 - 40 км./ч.")},
                       QStringLiteral("При перевозке грузов, движении в колоннах и при сопровождении с пониженной средней "
                                      "скоростью движения."));
    lbPerevoz = label(QStringLiteral("Перевозка грузов с низкой скоростью"), combPerevoz);
    // The label gets its own object name because the column places it as a control of its own and
    // the step 1 rules show or hide it.
    lbPerevoz->setObjectName(QStringLiteral("lbPerevoz"));
    CombUch_ezda = list(QStringLiteral("CombUch_ezda"),
                        {QStringLiteral("НЕ УЧИТЫВАТЬ"), QStringLiteral("на дорогах общего пользования"),
                         QStringLiteral("на специальных площадках")},
                        QStringLiteral("Применяется при использовании авто для обучения езде."));
    lbUch_ezda = label(QStringLiteral("Учебная езда"), CombUch_ezda);
    lbUch_ezda->setObjectName(QStringLiteral("lbUch_ezda"));
    // In the fixed places this label is 27 pixels tall and ends at 83. Bottom alignment keeps its
    // text just above the list that starts at 82.
    lbUch_ezda->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    SpetsRezim = check(QStringLiteral("SpetsRezim"), QStringLiteral("Работа специальных авто"),
                       QStringLiteral("При частых остановках, движении задним ходом, в сочетании с маневрированием на "
                                      "пониженных скоростях."));
    Tex_stop = check(QStringLiteral("Tex_stop"), QStringLiteral("Частые технологические остановки"),
                     QStringLiteral("Применяется если на 1 километр пробега > 1 остановки. Остановки у светофоров, "
                                    "перекрестков не учитываются."));
    // The long caption needs a wrapping check box; both the placed and the stacked layouts give it
    // 51 pixels.
    Snizen = check<platform::WrapCheckBox>(
        QStringLiteral("Snizen"),
        QStringLiteral("Работа на равнинной, слабохолмистой местности (снижение расхода топлива до 15%) "),
        QStringLiteral("Применяется при работе на дорогах общего пользования за пределами пригородной зоны."));
    // The controls are made without a parent and are reparented here, because the fixed places set
    // geometry relative to `Option_Panel`, which has no layout to adopt them.
    for (QWidget *w : std::initializer_list<QWidget *>{lbPerevoz, combPerevoz, lbUch_ezda, CombUch_ezda, SpetsRezim,
                                                       Tex_stop, Snizen})
        w->setParent(Option_Panel);
    // 296 pixels is also the width `PlaceOptions` gives every control. The minimum height of 234
    // is the bottom of the last fixed place: `Snizen` at 183 plus 51.
    Option_Panel->setFixedWidth(questionnaire::kOptionsWidth);
    Option_Panel->setMinimumHeight(234);
    // The step starts with the fixed places; step 1's forward move stacks the column for the
    // suburb and outside-towns choices.
    PlaceOptions();
    // Aligned top-left, so the column is never stretched by the row.
    modes->addWidget(Option_Panel, 0, Qt::AlignLeft | Qt::AlignTop);

    // Step 1's rules hide this whole panel for the city and show it for the other two places.
    Bad_usl_Panel = panel(QStringLiteral("Bad_usl_Panel"));
    auto *extreme = new QVBoxLayout(Bad_usl_Panel);
    extreme->setContentsMargins(0, 0, 0, 0);
    const QString extremeHint = QStringLiteral("Применяется при работе в чрезвычайных климатических и тяжелых дорожных "
                                               "условиях.");
    // The long titles of these groups wrap, as headings inside their boxes. Each heading
    // labels what it heads (a screen reader reads a label of nothing with whatever
    // control of the column of operating modes is entered first).
    const auto titledGroup = [&](const QString &name, const QString &title, QWidget *headed) {
        // The title is left empty because a group box title does not wrap; the bold heading label
        // added below does.
        QGroupBox *g = group(name, QString());
        auto *rows = new QGridLayout(g);
        // With no control to head, the heading is the buddy of its own group box.
        QLabel *heading = label(title, headed ? headed : g);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        // Row 0 is the heading, spanning both columns; callers add their rows from row 1 onwards.
        rows->addWidget(heading, 0, 0, 1, 2);
        extreme->addWidget(g);
        return std::pair{g, rows};
    };
    const auto extremeGroup = [&](const QString &name, const QString &title, QComboBox *answer) {
        // The answer goes under the heading, and the heading text becomes its accessible name.
        const auto [g, rows] = titledGroup(name, title, answer);
        rows->addWidget(answer, 1, 0, 1, 2);
        answer->setAccessibleName(title);
        return g;
    };
    // Shown for the suburb, outside towns, and roads I–III on step 2. The two extreme lists share
    // the same items and hint.
    bad_usl1_3 = list(QStringLiteral("bad_usl1_3"), kExtremeItems, extremeHint);
    BadUsl_13_Panel = extremeGroup(QStringLiteral("BadUsl_13_Panel"),
                                   QStringLiteral("Работа в чрезвычайных условиях для дорог I, II и III категории"), bad_usl1_3);
    // Shown only outside towns, and kept when step 2 chooses roads IV–V.
    bad_usl4_5 = list(QStringLiteral("bad_usl4_5"), kExtremeItems, extremeHint);
    BadUsl_45_Panel = extremeGroup(QStringLiteral("BadUsl_45_Panel"),
                                   QStringLiteral("Работа в чрезвычайных условиях для дорог IV и V категории"), bad_usl4_5);
    const QString offRoadHint = QStringLiteral("Применяется при движении авто вне основной дороги общего пользования.");
    snar = list(QStringLiteral("snar"), kOffRoadItems, offRoadHint);
    zagruz = list(QStringLiteral("zagruz"), kOffRoadItems, offRoadHint);
    // No single control is passed as the heading's buddy because the group holds two lists; the
    // group itself is named instead.
    const auto [levelGroup, level] = titledGroup(
        QStringLiteral("Dorogi45_Panel"), QStringLiteral("Работа на горизонтальных участках дорог IV и V категории"), nullptr);
    Dorogi45_Panel = levelGroup;
    Dorogi45_Panel->setAccessibleName(QStringLiteral("Работа на горизонтальных участках дорог IV и V категории"));
    // Each answer under its caption, which keeps the box's width.
    level->addWidget(label(QStringLiteral("В снаряженном состоянии без груза"), snar), 1, 0, 1, 2);
    level->addWidget(snar, 2, 0, 1, 2);
    level->addWidget(label(QStringLiteral("С полной или частичной загрузкой"), zagruz), 3, 0, 1, 2);
    level->addWidget(zagruz, 4, 0, 1, 2);
    extreme->addWidget(Dorogi45_Panel);
    extreme->addStretch();
    // Stretch 1 gives the extreme panel the width left over by the fixed column.
    modes->addWidget(Bad_usl_Panel, 1);
    modes->addStretch();
    body()->addWidget(Avto_Panel);

    // Winter and idling.
    Region_Panel = panel(QStringLiteral("Region_Panel"));
    auto *region = new QVBoxLayout(Region_Panel);
    region->setContentsMargins(0, 0, 0, 0);
    pogruzka_Panel = group(QStringLiteral("pogruzka_Panel"), QStringLiteral("Работа двигателя при простое или прогреве автомобиля"));
    auto *idling = new QHBoxLayout(pogruzka_Panel);
    // The loading-hours column holds the caption, then the edit, then a stretch that keeps both at
    // the top.
    auto *loading = new QVBoxLayout;
    Pogruzka_4asov = edit(QStringLiteral("Pogruzka_4asov"),
                          QStringLiteral("При работе в местах, где запрещается выключать двигатель (нефтебазы, специальные "
                                         "склады, банки и т.п.)"),
                          questionnaire::kHoursLength);
    Pogruzka_4asov->setFixedWidth(80);
    QLabel *loadingText = label(QStringLiteral("Работа двигателя при погрузке/разгрузке"), Pogruzka_4asov);
    // Not wrapped, so the caption's full length sets this column's width.
    loadingText->setWordWrap(false);
    loading->addWidget(loadingText);
    loading->addWidget(Pogruzka_4asov);
    loading->addStretch();
    idling->addLayout(loading);
    // A 12-pixel gap separates the loading column from the winter column.
    idling->addSpacing(12);

    auto *winter = new QVBoxLayout;
    // `ZimaClick` shows the surcharge panel only while this box is ticked.
    Zima = check(QStringLiteral("Zima"), QStringLiteral("Работа зимой"),
                 QStringLiteral("Поставьте галочку если необходимо использовать надбавки за работу в зимний период."));
    winter->addWidget(Zima);
    zima_progrev_Panel = panel(QStringLiteral("zima_progrev_Panel"));
    auto *winterGrid = new QGridLayout(zima_progrev_Panel);
    winterGrid->setContentsMargins(0, 0, 0, 0);
    Nadbavka = edit(QStringLiteral("Nadbavka"),
                    QStringLiteral("Надбавка к расходу топлива, зависящая от климатического района страны."), 2);
    // In the mask, `0` allows a digit but does not require it, and `_` shows the empty places.
    // Together with the length of 2, this holds the surcharge to at most two digits, 0 to 99.
    Nadbavka->setInputMask(QStringLiteral("00;_"));
    Nadbavka->setFixedWidth(48);
    // Opens the winter surcharge lookup dialog modally through `Look_for_ZimaClick`.
    Look_for_Zima = lookupButton(QStringLiteral("Look_for_Zima"), QStringLiteral("Поиск величины надбавки в базе данных."));
    progrev = edit(QStringLiteral("progrev"),
                   QStringLiteral("Суммарное число часов работы двигателя при простое/прогреве за рейс (при выполнении "
                                  "задачи по путевому листу)."),
                   questionnaire::kHoursLength);
    progrev->setFixedWidth(80);
    // The accessible name has the label's words on one line, without the line break the visible
    // caption has.
    progrev->setAccessibleName(QStringLiteral("Всего часов простоя/прогрева двигателя на стоянках"));
    winterGrid->addWidget(label(QStringLiteral("Надбавка %"), Nadbavka), 0, 0);
    winterGrid->addWidget(Look_for_Zima, 0, 1);
    winterGrid->addWidget(Nadbavka, 0, 2);
    // Row 1: the caption spans the first two columns and the hours edit lines up with the
    // surcharge edit in column 2.
    winterGrid->addWidget(label(QStringLiteral("Всего часов простоя/прогрева\nдвигателя на стоянках"), progrev), 1, 0, 1, 2);
    winterGrid->addWidget(progrev, 1, 2);
    // Column 3 is empty and takes the spare width, which keeps the edits at the left.
    winterGrid->setColumnStretch(3, 1);
    // Hidden, the surcharge keeps its room: ticking the winter box does not resize the window.
    QSizePolicy keep = zima_progrev_Panel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    zima_progrev_Panel->setSizePolicy(keep);
    winter->addWidget(zima_progrev_Panel);
    winter->addStretch();
    idling->addLayout(winter, 1);
    region->addWidget(pogruzka_Panel);
    body()->addWidget(Region_Panel);
    body()->addStretch();

    // Only the winter box and its lookup react at once; the edits are read when the answers are
    // collected.
    platform::connectHandler(Zima, &QCheckBox::clicked, this, &TF_4::ZimaClick);
    platform::connectHandler(Look_for_Zima, &QToolButton::clicked, this, &TF_4::Look_for_ZimaClick);
}

TF_4::~TF_4()
{
    if (F_4 == this)
        F_4 = nullptr;
}

} // namespace fuel
