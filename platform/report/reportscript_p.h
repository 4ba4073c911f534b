#pragma once

#include "platform/report/functiondecl.h"
#include "platform/report/reportobjects.h"
#include "platform/report/scripttranslate.h"

#include <QDateTime>
#include <QHash>
#include <QJSEngine>
#include <QJSManagedValue>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

class Dataset;
class Field;
class ReportDatasets;

// Stops the preparation; ReportEngine::run() reports the message.
struct PrepareError {
    QString message;
};

// Stands in the texts for TotalPages until the pages are counted.
inline const QString kTotalPagesMark = QStringLiteral("\uE000TotalPages\uE000");

// What the script host asks of the layout that runs it.
class ReportScriptContext {
public:
    virtual int pageNumber() const = 0; // the page being filled, from 1
    virtual int lineNumber() const = 0; // the row of the innermost data band, from 1; 0 outside
    virtual bool finalPass() const = 0; // false in the first run of a two-pass report
    // The data band whose rows a SUM in `container` counts when it names none; nullptr if none.
    virtual ReportBand *sumDataBand(const ReportBand *container) const = 0;

protected:
    ~ReportScriptContext() = default;
};

class ReportScript;

// The text a part of a text box last wrote for a number or a day, in the format it was
// written by.
struct WrittenText {
    quint64 bits = 0;
    bool day = false;
    DisplayFormat::Kind kind = DisplayFormat::Text;
    QString formatStr;
    QString text;
    bool valid = false;
};

// A field the script reads, as the property v of an object of its own (a global __f<id>):
// the script engine reads a property through a look-up it keeps, which costs far less
// than a call of a host method. A field found when the code is compiled gets a reader of
// its type, whose value the engine takes without a value of its own in between; a date,
// or a field not found then, gets the reader of any value.
class ScriptField : public QObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue v READ value)
public:
    ScriptField(ReportScript *script, int id) : m_script(script), m_id(id) {}
    QJSValue value() const;

private:
    ReportScript *m_script;
    int m_id;
};

class ScriptNumberField : public QObject {
    Q_OBJECT
    Q_PROPERTY(double v READ value)
public:
    ScriptNumberField(ReportScript *script, int id) : m_script(script), m_id(id) {}
    double value() const;

private:
    ReportScript *m_script;
    int m_id;
};

class ScriptBooleanField : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool v READ value)
public:
    ScriptBooleanField(ReportScript *script, int id) : m_script(script), m_id(id) {}
    bool value() const;

private:
    ReportScript *m_script;
    int m_id;
};

class ScriptTextField : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString v READ value)
public:
    ScriptTextField(ReportScript *script, int id) : m_script(script), m_id(id) {}
    QString value() const;

private:
    ReportScript *m_script;
    int m_id;
};

// The script side of one preparation: a fresh script engine with the prelude, the
// template's named objects and the user functions; the template's script, the texts in
// [...], the group conditions and the sums compiled and run in it. Errors throw
// PrepareError. The methods marked invokable are what the script sees as __r.
class ReportScript : public QObject {
    Q_OBJECT
    Q_PROPERTY(int lineNumber READ lineNumber)
    Q_PROPERTY(int pageNumber READ pageNumber)
public:
    ReportScript(ReportTemplate *tpl, const ReportDatasets *datasets, const QList<UserFunction> &functions,
                 const UserFunctionHandler &handler, const ReportScriptContext &context);
    ~ReportScript() override;

    // The prelude, the user functions and the named objects; starts the clock of Date and Time.
    void start();
    // Compiles every text of the template, so that each SUM knows its rows before anything prints.
    void compileTexts();
    // Runs the template's script.
    void runScript();

    void fire(ReportComponent *c);      // the object's OnBeforePrint
    void fireAfter(ReportComponent *c); // its OnAfterPrint
    // What the text of a text box is wanted for: printing (the text and its value), measuring
    // (the text alone) or nothing but what its expressions do (an empty text).
    enum class TextUse { Print, Measure, EffectsOnly };
    // The text of a text box. A box of one expression gives its value too: a number, or
    // a date or time as its day number (`isDay` set), also when it is a text that reads as
    // a date in the box's date format. Every expression the script runs is run whatever
    // the use; `value` and `isDay` are written only for printing.
    QString memoText(MemoView *memo, std::optional<double> *value, bool *isDay, TextUse use = TextUse::Print);
    int compileCondition(const ReportBand *header); // the id for conditionValue()
    QVariant conditionValue(int condition, const QString &bandName);
    void resetAggregates(const ReportBand *container); // the aggregates shown in the band start again
    void resetAllAggregates();
    void accumulate(const ReportBand *dataBand);        // the band prints a row

    Q_INVOKABLE QJSValue field(const QString &dataset, const QString &field);
    QJSValue fld(int id); // a field numbered when the code was translated, read by its ScriptField
    // The same for the readers of one type: a field found to be of another type when read
    // is an error.
    double numberField(int id);
    bool booleanField(int id);
    QString textField(int id);
    Q_INVOKABLE QJSValue sys(const QString &name);
    int lineNumber() const { return m_context.lineNumber(); }
    int pageNumber() const { return m_context.pageNumber(); }
    Q_INVOKABLE bool finalPass() const { return m_context.finalPass(); }
    Q_INVOKABLE double agg(int id) const;
    Q_INVOKABLE QJSValue callUser(int index, int count, const QJSValue &args);
    Q_INVOKABLE QString dateText(double day) const;
    Q_INVOKABLE QString formatFloat(const QString &mask, double value) const;
    Q_INVOKABLE QString floatToStr(double value) const;
    Q_INVOKABLE QString formatDateTime(const QString &mask, double day) const;

private:
    // An expression compiled; one that is just a field tells the field's number, so that
    // the field can be read without running the script.
    struct Expression {
        QJSValue fn;
        int field = -1;
    };
    struct Segment {
        bool expression = false;
        QString literal;
        Expression code;
        WrittenText written;
    };
    struct CompiledText {
        MemoView *memo = nullptr;
        QString source;
        QList<Segment> segments;
        // Texts of the one expression read back as dates in the box's date format.
        QString parsedFormat;
        QHash<QString, std::optional<double>> parsedDays;
    };
    struct Aggregate {
        QString expression; // translated; empty for COUNT
        AggregateKind kind = AggregateKind::Sum;
        const ReportBand *container = nullptr;
        double sum = 0;
        double min = 0;
        double max = 0;
        int count = 0;
    };

    // An event's handler and what the script's __event is called with for it.
    struct EventCall {
        QString handler;
        QJSValueList args;
    };
    void runEvent(QHash<ReportComponent *, EventCall> &calls, ReportComponent *c, const QString &handler,
                  QStringView event);
    // The functions the script only calls, compiled apart so that they find global names
    // through the engine's caches; `run` gets the script to run with them.
    QJSValue compileFunctionsAhead(const QString &code, QString *run);
    // A function of the body, compiled with the global names looked up through caches.
    QJSValue compileFunction(const QString &body);
    QJSValue compile(const QString &code, const QString &context);
    Expression compileExpression(const QString &code, const QString &context);
    std::optional<QVariant> plainField(int id);
    // Runs fn; an error stops the preparation with the context and suffix before its message.
    QJSValue call(const QJSValue &fn, const QString &context, QStringView suffix = {}, const QJSValueList &args = {});
    QJSValue call(const QJSValue &fn, const ReportComponent *who, QStringView suffix = {}, const QJSValueList &args = {});
    [[noreturn]] void fail(const QJSValue &result, const QString &context, QStringView suffix);
    QJSValue wrapper(ReportComponent *c);
    QJSValue makeDate(double day);
    QJSValue fieldValue(const Field *f);
    QJSValue scriptString(const QString &text);
    QJSValue variantToJs(const QVariant &v);
    QVariant jsToVariant(const QJSValue &v) const;
    CompiledText &compiledText(MemoView *memo);
    int registerAggregate(MemoView *memo, const AggregateCall &call);

    ReportTemplate *m_tpl;
    const ReportDatasets *m_datasets;
    QList<UserFunction> m_functions;
    QStringList m_handlerNames; // the names the handler is called with, of m_functions
    QVariantList m_userArgs;    // the arguments of the last call of a user function
    UserFunctionHandler m_handler;
    const ReportScriptContext &m_context;
    QDateTime m_start;

    QJSEngine m_js;
    QJSValue m_function; // the script's Function constructor
    QJSValue m_mkdate; // the constructor of the dates
    QJSValue m_event;
    QJSValue m_none; // what m_event gives for a handler the script has not
    QHash<ReportComponent *, EventCall> m_before;
    QHash<ReportComponent *, EventCall> m_after;
    QHash<ReportComponent *, QJSValue> m_wrappers;
    // The script's date objects by day number; the nodes stay where they are.
    // Hashed by the bits of the day, the two zeros as one, as the map compares them.
    struct DayHash {
        size_t operator()(double day) const noexcept
        {
            quint64 bits = 0;
            if (day != 0)
                std::memcpy(&bits, &day, sizeof bits);
            return size_t((bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ull >> 16);
        }
    };
    std::unordered_map<double, QJSValue, DayHash> m_dates;
    // The date objects handed out last: an argument that is one of them is known by its
    // identity, without reading its day from the script object.
    static constexpr int kRecentDates = 8;
    std::array<const std::pair<const double, QJSValue> *, kRecentDates> m_recentDates{};
    int m_nextRecentDate = 0;
    // The day of a date of the scripts (an object with its day number in __day); one of the
    // dates handed out last is known by its identity.
    bool dayOf(const QJSValue &v, double *day) const;
    QHash<QString, QJSValue> m_strings; // field texts as strings of the engine
    std::vector<std::unique_ptr<CompiledText>> m_texts; // a box's by its compiledSlot
    QHash<const MemoView *, int> m_textSlots;
    // Expressions compiled together at the end: what compile() was given, and the text's
    // segment the function goes to.
    struct PendingCompile {
        QString code;
        QString context;
        QPair<MemoView *, int> target{nullptr, -1};
    };
    std::vector<PendingCompile> *m_pending = nullptr;
    std::vector<Expression> m_conditions;
    std::vector<Aggregate> m_aggregates;
    // The aggregates counting the rows of a data band, and one function giving the values
    // of their expressions for a row, in their order.
    struct BandAggregates {
        QList<int> ids;
        QJSValue values;
        QList<int> slotOf;   // by ids: the value each one adds, -1 for a count
        int width = 0;       // how many values
        bool single = false; // values gives one number, not an array
        // The array values writes into, when it gives nothing itself.
        std::shared_ptr<QJSManagedValue> kept;
    };
    QHash<const ReportBand *, BandAggregates> m_aggregatesByBand;
    // What a field's reader gives the script.
    enum class FieldKind { Any, Number, Boolean, Text };
    struct FieldRef {
        QString dataset;
        QString field;
        QPointer<Dataset> table;
        Field *resolved = nullptr;
        FieldKind kind = FieldKind::Any;
        std::unique_ptr<QObject> reader;
    };
    static FieldKind fieldKind(const Field *f);
    int fieldRefId(const QString &dataset, const QString &field);
    // The field of a typed reader, found when it is first read; nullptr after an error
    // thrown into the script.
    const Field *typedField(int id, FieldKind kind);
    template <typename T, typename Read> T readTyped(int id, FieldKind kind, Read read);
    QJSValue readField(const Field *f, const QString &fieldName);
    // A dataset's field by the names the script wrote, kept; nullptr after an error thrown
    // into the script.
    Field *findField(const QString &dataset, const QString &fieldName);
    QString translate(const QString &code,
                      const std::function<int(const AggregateCall &)> &aggregate = {});

    QHash<QString, QPair<QPointer<Dataset>, Field *>> m_fields;
    std::vector<FieldRef> m_fieldRefs;
    QHash<QString, int> m_fieldRefIds;
};

} // namespace platform
