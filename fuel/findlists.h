#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace platform {
class DataGrid;
class DataSource;
class Dataset;
struct GridColumn;
} // namespace platform

namespace fuel {

// A lookup of the questionnaire: a read-only list with a search by first letters, shown
// modal over the questionnaire; choosing writes one answer of the questionnaire and
// closes, closing writes nothing. The list keeps the order and the current row the
// lookup leaves it in.
class TFindList : public QWidget {
    Q_OBJECT
public:
    ~TFindList() override;

    QToolButton *btSave = nullptr;
    QToolButton *btExit = nullptr;

    // Shows the lookup modal over the other windows. It returns at once: the lookup
    // writes its choice itself.
    void ShowModal();

    // Every showing: the list sorted by its first column, the search edit focused.
    void FormShow();
    // Chooses the current row; without one it only closes.
    void btSaveClick();
    void btExitClick();
    void bsBusinessSkinForm1ChangeSkinData();

protected:
    struct Texts {
        QString objectName, title;
        QString findName, findHint;
        QString findButtonName, findButtonHint;
        QString gridName;
        QString saveHint, exitHint;
    };
    TFindList(const Texts &texts, platform::DataSource *source, const QList<platform::GridColumn> &columns,
              const QString &searchedField);

    // Positions the list on the first row, in its order, whose searched field begins with
    // the search text, ignoring case; no match leaves the row. The grid gets the focus.
    void search();
    // Enter in the search edit searches; Enter in the grid chooses.
    void searchKeyDown(int key);
    void gridKeyDown(int key);
    // Writes the choice of the current row into the questionnaire.
    virtual void choose(const platform::Dataset &list) = 0;

    void showEvent(QShowEvent *e) override;

    QLineEdit *m_find = nullptr;
    QToolButton *m_findButton = nullptr;
    platform::DataGrid *m_grid = nullptr;

private:
    QString m_searchedField;
};

// The city lookup: the population of the chosen city becomes the city-size item of
// step 3.
class TFind_Gorod : public TFindList {
    Q_OBJECT
public:
    TFind_Gorod();
    ~TFind_Gorod() override;

    QLineEdit *Find_G = nullptr;
    QToolButton *btFind_G = nullptr;
    platform::DataGrid *grGorod = nullptr;

    void btFind_GClick() { search(); }
    void Find_GKeyDown(int key) { searchKeyDown(key); }
    void grGorodDblClick() { btSaveClick(); }
    void grGorodKeyDown(int key) { gridKeyDown(key); }

    // The city-size item for a population in thousands (null counts as 0), rounded half to
    // even; -1 for a negative population or one above 15000.
    static int PopulationClass(const QVariant &thousands);

protected:
    void choose(const platform::Dataset &list) override;
};

// The region lookup: the winter surcharge of the chosen region becomes the surcharge
// of step 4.
class TFind_Zima : public TFindList {
    Q_OBJECT
public:
    TFind_Zima();
    ~TFind_Zima() override;

    QLineEdit *Find_R = nullptr;
    QToolButton *btFind_R = nullptr;
    platform::DataGrid *grRegion = nullptr;

    void btFind_RClick() { search(); }
    void Find_RKeyDown(int key) { searchKeyDown(key); }
    void grRegionDblClick() { btSaveClick(); }
    void grRegionKeyDown(int key) { gridKeyDown(key); }

protected:
    void choose(const platform::Dataset &list) override;
};

extern TFind_Gorod *Find_Gorod;
extern TFind_Zima *Find_Zima;

} // namespace fuel
