#pragma once

#include "platform/widgets/datasetmodel.h"
#include "platform/widgets/dateedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

namespace platform {

// The link of a data-aware control to one field of a data source's current row: tells
// the control when the value or the state may have changed and when the dataset is
// about to post (so that pending input is written first).
class FieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit FieldDataLink(QObject *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }
    void setFieldName(const QString &name);
    QString fieldName() const { return m_fieldName; }

    Dataset *dataset() const;
    Field *field() const; // nullptr when there is no such field or no dataset
    bool isActive() const; // the field exists on an open dataset

    // Puts the dataset into edit mode, as a control's change does: an empty dataset
    // gets a new row (insert state), a browsed row is edited. Throws the dataset's errors.
    void edit();

signals:
    void dataChanged();   // the value shown may have changed
    void stateChanged();  // the dataset's state may have changed
    void updateRecord();  // the dataset is about to post

private:
    void rewire();

    QPointer<DataSource> m_source;
    QPointer<Dataset> m_dataset;
    QString m_fieldName;
    QList<QMetaObject::Connection> m_connections;
    QMetaObject::Connection m_sourceConnection;
};

// A text edit bound to a field. Typing puts the dataset into edit mode and sets the
// field; a text the field's type does not take is kept in the edit and reported when
// the edit is left (or the row posted), after which the field has again the value it had
// before the typing began (not that of a part typed on the way) and shows it.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);
    void setDataSource(DataSource *source);
    void setDataField(const QString &field);
    Field *field() const { return m_link.field(); }
    FieldDataLink *dataLink() { return &m_link; }
    void setFieldReadOnly(bool readOnly); // the control's own read-only switch
    // Writes the text now (as leaving the edit does); false when it was refused.
    bool updateRecord();

private:
    void refresh();
    void onTextEdited(const QString &text);

    FieldDataLink m_link;
    QVariant m_before; // the field's value when the typing began
    bool m_typing = false;
    bool m_writing = false;
    bool m_pending = false;
    bool m_ownReadOnly = false;
};

// A multi-line text bound to a text or memo field; Tab leaves it. A text longer than it
// can show (kLongestShownText) is shown cut and read-only, its value kept whole.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);
    void setDataSource(DataSource *source);
    void setDataField(const QString &field);
    Field *field() const { return m_link.field(); }

    // The longest text shown whole, for every memo; tests make it short.
    static void setLongestShownText(qsizetype length);

private:
    void refresh();
    void onTextChanged();

    FieldDataLink m_link;
    bool m_writing = false;
};

// A check box bound to a Boolean field (an empty value shows unchecked). Only a click
// of the user writes.
class DBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget *parent = nullptr);
    explicit DBCheckBox(const QString &text, QWidget *parent = nullptr);
    void setDataSource(DataSource *source);
    void setDataField(const QString &field);
    Field *field() const { return m_link.field(); }

private:
    void refresh();
    void onClicked(bool checked);

    FieldDataLink m_link;
    bool m_writing = false;
};

// A combo box bound to a text field: a value chosen from a fixed list or typed. Only the
// user's choice or typing writes.
class DBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);
    void setDataSource(DataSource *source);
    void setDataField(const QString &field);
    Field *field() const { return m_link.field(); }
    void setFieldReadOnly(bool readOnly); // the control's own read-only switch
    bool isFieldReadOnly() const;

    void showPopup() override; // not while read-only

private:
    void refresh();
    void write(const QString &text);

    FieldDataLink m_link;
    bool m_writing = false;
    bool m_ownReadOnly = false;
};

// A date edit bound to a Date or DateTime field; an empty value shows an empty box. A
// typed date is written when it is taken (see DateEdit); a check set on the edit may
// refuse a date by throwing, after which the edit shows the field's value again.
class DBDateEdit : public DateEdit {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget *parent = nullptr);
    void setDataSource(DataSource *source);
    void setDataField(const QString &field);
    Field *field() const { return m_link.field(); }
    bool isNull() const { return date() == minimumDate(); }
    // Run before a date the user chose or typed is written; throws AppError to refuse it.
    void setDateCheck(std::function<void(const QDate &)> check) { m_check = std::move(check); }

signals:
    // The user's date was written to the field.
    void changed();

private:
    void refresh();
    void onDateChanged(const QDate &date);

    FieldDataLink m_link;
    std::function<void(const QDate &)> m_check;
    bool m_writing = false;
};

// A drop-down column of a lookup combo.
struct LookupColumn {
    QString field;
    QString title;
    int width = 0; // 0: fitted to the contents
};

// A pick list over the rows of a list table: shows one field of the chosen row, offers
// several columns in its drop-down list and knows the chosen row's key. Choosing a row
// makes it the list table's current row.
class LookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit LookupCombo(QWidget *parent = nullptr);

    void setListSource(DataSource *source);
    DataSource *listSource() const { return m_model->dataSource(); }
    void setKeyField(const QString &field);
    QString keyField() const { return m_keyField; }
    // The field shown in the box; the key field when not set.
    void setListField(const QString &field);
    QString listField() const { return m_listField.isEmpty() ? m_keyField : m_listField; }
    // The columns of the drop-down list; the shown field alone when not set.
    void setDropDownColumns(const QList<LookupColumn> &columns);

    QVariant keyValue() const { return m_key; }
    // Shows the row with this key (none when the list has no such row); writes nothing.
    void setKeyValue(const QVariant &key);
    // Chooses the row whose shown field equals the text, as the user would (an empty
    // text chooses nothing and clears the key). False when there is no such row.
    bool setText(const QString &text);
    QString text() const { return currentText(); }

    // The user's choice of a row of the list (as shown in the drop-down list).
    bool chooseRow(int row);
    int rowOfKey(const QVariant &key) const;
    DatasetModel *listModel() const { return m_model; }

    void showPopup() override;
    void hidePopup() override;

signals:
    // A row was chosen (by the user or setText).
    void keyChosen();
    // The drop-down list closed, whatever was chosen; after a choice it comes after the
    // choice has been written.
    void closeUp();

protected:
    // Writes the chosen key (the bound combo writes its field); false when refused.
    virtual bool writeKey(const QVariant &key);
    void resync();
    void setShownKey(const QVariant &key);

private:
    void rebuildModel();
    int displayColumn() const;

    DatasetModel *m_model;
    QString m_keyField;
    QString m_listField;
    QList<LookupColumn> m_columns;
    QVariant m_key;
    bool m_closeUpPending = false;
};

// A lookup combo bound to the key field of a data source's current row: it shows the
// list row whose key equals the field and writes the key of the row the user chooses.
class DBLookupCombo : public LookupCombo {
    Q_OBJECT
public:
    explicit DBLookupCombo(QWidget *parent = nullptr);
    void setDataSource(DataSource *source);
    void setDataField(const QString &field);
    Field *field() const { return m_link.field(); }

protected:
    bool writeKey(const QVariant &key) override;
    // Delete and Backspace empty the field (null), as no row of the list can.
    void keyPressEvent(QKeyEvent *e) override;

private:
    void refresh();

    FieldDataLink m_link;
    bool m_writing = false;
};

} // namespace platform
