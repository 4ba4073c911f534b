#include "platform/report/reportscript_p.h"

#include "platform/dataset/dataset.h"
#include "platform/report/reportdatasets.h"
#include "platform/report/scripttranslate.h"
#include "platform/system/numfmt.h"

#include <QJSManagedValue>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace platform {

namespace {

// The prelude: the body of a function run once with the global object as `this`. Code
// compiled as a function body finds global names through the engine's look-up caches,
// where code given to QJSEngine::evaluate searches for them on every use.
const char *kPrelude = R"JS(
var G = this;
function __RD(n) { this.__day = n; Object.freeze(this); }
__RD.prototype[Symbol.toPrimitive] = function (hint) {
    return hint === 'number' ? this.__day : __r.dateText(this.__day);
};
__RD.prototype.toString = function () { return __r.dateText(this.__day); };
__RD.prototype.valueOf = function () { return this.__day; };
// One object per day: the host keeps them.
function __mkdate(n) { return new __RD(n); }
// The host's methods, fetched once: every fetch from the host object makes a new method object.
// The row and page numbers, which rows ask for, are read as properties: far cheaper
// than a call of a host method.
function __bind(h) {
    var sys = h.sys;
    return Object.freeze({
        field: h.field,
        sys: function (name) {
            if (name === 'Line') return h.lineNumber;
            if (name === 'Page') return h.pageNumber;
            return sys(name);
        },
        finalPass: h.finalPass, agg: h.agg, callUser: h.callUser,
        dateText: h.dateText, formatFloat: h.formatFloat, floatToStr: h.floatToStr, formatDateTime: h.formatDateTime
    });
}
function __err(e) { return (e instanceof Error) ? e : new Error(String(e)); }
// An event: the script's function of that name called with the object; `none` when the
// script has no such function.
var none = Object.freeze({});
// The engine's own text of the type, which compares by identity instead of by characters.
var FUNCTION = typeof __err;
function __event(name, sender) {
    var fn = G[name];
    if (typeof fn !== FUNCTION) return none;
    try { return fn(sender); } catch (e) { throw __err(e); }
}
// A user function: the host checks the count and reads the dates from their objects.
function __userFunction(i) { return function () { return __r.callUser(i, arguments.length, arguments); }; }
function IIF(c, a, b) { return c ? a : b; }
function FormatFloat(mask, v) { return __r.formatFloat(String(mask), +v); }
function FloatToStr(v) { return __r.floatToStr(+v); }
function DateToStr(v) { return __r.dateText(Math.trunc(+v)); }
function DateTimeToStr(v) { return __r.dateText(+v); }
function FormatDateTime(mask, v) { return __r.formatDateTime(String(mask), +v); }
G.__RD = __RD; G.__mkdate = __mkdate; G.__bind = __bind; G.__err = __err; G.__event = __event;
G.__none = none; G.__userFunction = __userFunction;
G.IIF = IIF; G.FormatFloat = FormatFloat; G.FloatToStr = FloatToStr; G.DateToStr = DateToStr;
G.DateTimeToStr = DateTimeToStr; G.FormatDateTime = FormatDateTime;
G.Engine = Object.freeze({ get FinalPass() { return __r.finalPass(); } });
)JS";

// The constants of the scripts.
struct Constant {
    const char *name;
    int value;
};
const Constant kConstants[] = {
    {"clNone", 0x1FFFFFFF}, {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000},
    {"clOlive", 0x008080},  {"clNavy", 0x800000},  {"clPurple", 0x800080}, {"clTeal", 0x808000},
    {"clGray", 0x808080},   {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},   {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF}, {"clBlue", 0xFF0000},  {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},  {"fsBold", 1},         {"fsItalic", 2},        {"fsUnderline", 4},
    {"fsStrikeOut", 8},     {"ftLeft", 1},         {"ftRight", 2},         {"ftTop", 4},
    {"ftBottom", 8},        {"fkText", 0},         {"fkNumeric", 1},       {"fkDateTime", 2},
    {"fkBoolean", 3},       {"haLeft", 0},         {"haRight", 1},         {"haCenter", 2},
    {"haBlock", 3},         {"vaTop", 0},          {"vaBottom", 1},        {"vaCenter", 2},
};

// A date of the scripts: an object with its day number in __day.
bool reportDay(const QJSValue &v, double *day)
{
    if (!v.isObject())
        return false;
    const QJSValue d = v.property(QStringLiteral("__day"));
    if (!d.isNumber())
        return false;
    *day = d.toNumber();
    return true;
}

} // namespace

ReportScript::ReportScript(ReportTemplate *tpl, const ReportDatasets *datasets, const QList<UserFunction> &functions,
                           const UserFunctionHandler &handler, const ReportScriptContext &context)
    : m_tpl(tpl), m_datasets(datasets), m_functions(functions), m_handler(handler), m_context(context)
{
    for (const UserFunction &f : m_functions)
        m_handlerNames.append(f.declaration.name.toUpper());
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

ReportScript::~ReportScript() = default;

// --- script plumbing ----------------------------------------------------------

QJSValue ReportScript::compileFunction(const QString &body)
{
    return m_function.callAsConstructor({QJSValue(body)});
}

QJSValue ReportScript::compile(const QString &code, const QString &context)
{
    if (m_pending) {
        m_pending->push_back({code, context});
        return QJSValue();
    }
    QJSValue fn = compileFunction(QStringLiteral("try { return (%1\n); } catch (e) { throw __err(e); }").arg(code));
    if (!fn.isError() && fn.isCallable())
        return fn;
    // The engine's compiler of whole scripts tells best what is wrong.
    fn = m_js.evaluate(QStringLiteral("(function () { try { return (%1\n); } catch (e) { throw __err(e); } })").arg(code));
    if (fn.isError() || !fn.isCallable())
        throw PrepareError{QStringLiteral("%1: %2").arg(context, fn.toString())};
    return fn;
}

ReportScript::Expression ReportScript::compileExpression(const QString &code, const QString &context)
{
    static const QRegularExpression fieldOnly(QStringLiteral(R"(^\s*__f(\d+)\.v\s*$)"));
    const QRegularExpressionMatch m = fieldOnly.match(code);
    return {compile(code, context), m.hasMatch() ? m.captured(1).toInt() : -1};
}

QJSValue ReportScript::call(const QJSValue &fn, const QString &context, QStringView suffix, const QJSValueList &args)
{
    QJSValue r = fn.call(args);
    if (r.isError() || m_js.hasError())
        fail(r, context, suffix);
    return r;
}

QJSValue ReportScript::call(const QJSValue &fn, const ReportComponent *who, QStringView suffix, const QJSValueList &args)
{
    QJSValue r = fn.call(args);
    if (r.isError() || m_js.hasError())
        fail(r, who->name(), suffix);
    return r;
}

void ReportScript::fail(const QJSValue &result, const QString &context, QStringView suffix)
{
    const QJSValue e = m_js.hasError() ? m_js.catchError() : result;
    throw PrepareError{context + suffix.toString() + QStringLiteral(": ") + e.toString()};
}

QJSValue ReportScript::wrapper(ReportComponent *c)
{
    auto it = m_wrappers.find(c);
    if (it == m_wrappers.end()) {
        QJSEngine::setObjectOwnership(c, QJSEngine::CppOwnership);
        it = m_wrappers.insert(c, m_js.newQObject(c));
    }
    return *it;
}

void ReportScript::fire(ReportComponent *c)
{
    runEvent(m_before, c, c->onBeforePrint(), QStringLiteral(".OnBeforePrint"));
}

void ReportScript::fireAfter(ReportComponent *c)
{
    runEvent(m_after, c, c->onAfterPrint(), QStringLiteral(".OnAfterPrint"));
}

void ReportScript::runEvent(QHash<ReportComponent *, EventCall> &calls, ReportComponent *c, const QString &handler,
                            QStringView event)
{
    if (handler.isEmpty())
        return;
    auto it = calls.constFind(c);
    // The handler's text is shared with the one the call was made for while it is not set again.
    if (it == calls.constEnd()
        || ((it->handler.constData() != handler.constData() || it->handler.size() != handler.size())
            && it->handler != handler))
        // The name as a string of the engine: a plain QJSValue would be converted at every call.
        it = calls.insert(c, {handler, {m_js.toScriptValue(handler), wrapper(c)}});
    const QJSValue r = call(m_event, c, event, it->args);
    if (!r.isUndefined() && r.strictlyEquals(m_none))
        throw PrepareError{QStringLiteral("%1: нет функции %2 сценария").arg(c->name(), handler)};
}

bool ReportScript::dayOf(const QJSValue &v, double *day) const
{
    if (!v.isObject())
        return false;
    // A date object made here keeps its day: it is frozen. The newest first.
    for (int i = 1; i <= kRecentDates; ++i) {
        const auto *known = m_recentDates[(m_nextRecentDate + kRecentDates - i) % kRecentDates];
        if (!known)
            break;
        if (v.strictlyEquals(known->second)) {
            *day = known->first;
            return true;
        }
    }
    return reportDay(v, day);
}

QJSValue ReportScript::makeDate(double day)
{
    auto known = m_dates.find(day);
    if (known == m_dates.end())
        known = m_dates.emplace(day, m_mkdate.callAsConstructor({QJSValue(day)})).first;
    const auto *node = &*known;
    if (m_recentDates[(m_nextRecentDate + kRecentDates - 1) % kRecentDates] != node) {
        m_recentDates[m_nextRecentDate] = node;
        m_nextRecentDate = (m_nextRecentDate + 1) % kRecentDates;
    }
    return node->second;
}

QJSValue ReportScript::variantToJs(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QJSValue(QJSValue::UndefinedValue);
    switch (v.typeId()) {
    case QMetaType::Bool: return QJSValue(v.toBool());
    case QMetaType::QString: return QJSValue(v.toString());
    case QMetaType::QDate: return makeDate(dayNumber(v.toDate()));
    case QMetaType::QDateTime: return makeDate(dayNumber(v.toDateTime()));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return QJSValue(v.toDouble());
    default:
        return m_js.toScriptValue(v);
    }
}

// Values for the program and for display: day numbers become QDateTime only for display,
// so this gives dates as QDateTime; callers that want day numbers convert.
QVariant ReportScript::jsToVariant(const QJSValue &v) const
{
    if (v.isUndefined() || v.isNull())
        return QVariant();
    if (v.isBool())
        return v.toBool();
    if (v.isNumber())
        return v.toNumber();
    if (v.isString())
        return v.toString();
    if (double day; dayOf(v, &day))
        return dateTimeFromDayNumber(day);
    if (v.isDate())
        return v.toDateTime();
    return v.toString();
}

void ReportScript::start()
{
    m_start = QDateTime::currentDateTime();
    QJSValue global = m_js.globalObject();
    m_function = global.property(QStringLiteral("Function"));

    const QString prelude = QString::fromUtf8(kPrelude);
    for (const Constant &c : kConstants)
        global.setProperty(QLatin1String(c.name), c.value);
    QJSValue r = compileFunction(prelude);
    if (!r.isError())
        r = r.call();
    if (r.isError())
        throw PrepareError{r.toString()};
    global.setProperty(QStringLiteral("__r"), global.property(QStringLiteral("__bind")).call({m_js.newQObject(this)}));
    m_mkdate = global.property(QStringLiteral("__RD")); // new __RD(day) makes a date
    m_event = global.property(QStringLiteral("__event"));
    m_none = global.property(QStringLiteral("__none"));
    // The user functions, made by one function of the prelude: compiling one each would
    // cost a small report more than it saves.
    const QJSValue userFunction = global.property(QStringLiteral("__userFunction"));
    for (int i = 0; i < m_functions.size(); ++i)
        global.setProperty(m_functions[i].declaration.name, userFunction.call({QJSValue(i)}));
    for (ReportComponent *c : m_tpl->allObjects())
        if (!c->name().isEmpty())
            global.setProperty(c->name(), wrapper(c));
}

void ReportScript::runScript()
{
    QStringList trace;
    const QString code = translate(m_tpl->scriptText);
    QJSValue global = m_js.globalObject();
    QString run;
    const QJSValue ahead = compileFunctionsAhead(code, &run);
    if (ahead.isCallable())
        global.setProperty(QStringLiteral("__ahead"), ahead);
    const QJSValue r = m_js.evaluate(ahead.isCallable() ? run : code, QStringLiteral("script"), 1, &trace);
    if (ahead.isCallable())
        global.deleteProperty(QStringLiteral("__ahead"));
    if (r.isError() || !trace.isEmpty())
        throw PrepareError{QStringLiteral("Сценарий: %1").arg(r.toString())};
}

// The script's functions compiled as evaluate() compiles look every global name up afresh.
// Those the script only calls are compiled apart, as a function body does, and the script
// runs with empty bodies in their place and, before its first statement, a call of the
// function returned, which puts them in place of the empty ones. Undefined when the code
// cannot be read with certainty or its functions do not compile: the script then runs as
// it is written.
QJSValue ReportScript::compileFunctionsAhead(const QString &code, QString *run)
{
    const QList<TopLevelFunction> functions = callOnlyTopLevelFunctions(code);
    if (functions.isEmpty())
        return QJSValue();
    for (const TopLevelFunction &f : functions)
        if (f.name == QLatin1String("__proto__")) // would be the global object's prototype
            return QJSValue();
    QString body;
    QString stubbed;
    int copied = 0;
    for (const TopLevelFunction &f : functions) {
        body += QStringLiteral("this.%1 = %2;\n").arg(f.name, f.text);
        // The body's lines stay, so that the script's lines keep their numbers.
        const int end = f.start + int(f.text.size());
        stubbed += QStringView(code).mid(copied, f.bodyStart - copied);
        stubbed += QLatin1Char('{');
        for (qsizetype i = f.bodyStart; i < end; ++i)
            if (code.at(i) == QLatin1Char('\n'))
                stubbed += QLatin1Char('\n');
        stubbed += QLatin1Char('}');
        copied = end;
    }
    stubbed += QStringView(code).mid(copied);
    const QJSValue put = compileFunction(body);
    if (put.isError() || !put.isCallable())
        return QJSValue();
    *run = QStringLiteral("__ahead();") + stubbed;
    return put;
}

int ReportScript::compileCondition(const ReportBand *header)
{
    m_conditions.push_back(compileExpression(translate(header->condition),
                                             QStringLiteral("%1.Condition").arg(header->name())));
    return int(m_conditions.size()) - 1;
}

QVariant ReportScript::conditionValue(int condition, const QString &bandName)
{
    const Expression &e = m_conditions[condition];
    if (std::optional<QVariant> plain = plainField(e.field))
        return *plain;
    return jsToVariant(call(e.fn, bandName, u": группа"));
}

// --- what scripts call --------------------------------------------------------

QJSValue ReportScript::field(const QString &dataset, const QString &fieldName)
{
    Field *f = findField(dataset, fieldName);
    return f ? readField(f, fieldName) : QJSValue();
}

Field *ReportScript::findField(const QString &dataset, const QString &fieldName)
{
    const QString key = dataset.toLower() + QChar(0x1F) + fieldName.toLower();
    auto it = m_fields.find(key);
    if (it == m_fields.end() || !it->first) {
        Dataset *ds = m_datasets ? m_datasets->dataset(dataset) : nullptr;
        if (!ds) {
            m_js.throwError(QStringLiteral("нет набора данных \"%1\"").arg(dataset));
            return nullptr;
        }
        Field *f = ds->findField(fieldName);
        if (!f) {
            m_js.throwError(QStringLiteral("нет поля \"%1\" в наборе данных \"%2\"").arg(fieldName, dataset));
            return nullptr;
        }
        it = m_fields.insert(key, {ds, f});
    }
    return it->second;
}

QString ReportScript::translate(const QString &code, const std::function<int(const AggregateCall &)> &aggregate)
{
    return translateScript(code, aggregate,
                           [this](const QString &ds, const QString &f) { return fieldRefId(ds, f); });
}

ReportScript::FieldKind ReportScript::fieldKind(const Field *f)
{
    switch (f->dataType()) {
    case FieldType::Integer:
    case FieldType::Float: return FieldKind::Number;
    case FieldType::Boolean: return FieldKind::Boolean;
    case FieldType::String:
    case FieldType::Memo: return FieldKind::Text;
    case FieldType::Date:
    case FieldType::DateTime: break;
    }
    return FieldKind::Any;
}

int ReportScript::fieldRefId(const QString &dataset, const QString &field)
{
    const QString key = dataset.toLower() + QChar(0x1F) + field.toLower();
    auto it = m_fieldRefIds.constFind(key);
    if (it != m_fieldRefIds.constEnd())
        return *it;
    const int id = int(m_fieldRefs.size());
    // The field's type, if it is there now, chooses the reader; the field itself is
    // found when the script first reads it.
    FieldKind kind = FieldKind::Any;
    if (Dataset *ds = m_datasets ? m_datasets->dataset(dataset) : nullptr)
        if (const Field *f = ds->findField(field))
            kind = fieldKind(f);
    std::unique_ptr<QObject> reader;
    switch (kind) {
    case FieldKind::Any: reader = std::make_unique<ScriptField>(this, id); break;
    case FieldKind::Number: reader = std::make_unique<ScriptNumberField>(this, id); break;
    case FieldKind::Boolean: reader = std::make_unique<ScriptBooleanField>(this, id); break;
    case FieldKind::Text: reader = std::make_unique<ScriptTextField>(this, id); break;
    }
    QJSEngine::setObjectOwnership(reader.get(), QJSEngine::CppOwnership);
    m_js.globalObject().setProperty(QStringLiteral("__f%1").arg(id), m_js.newQObject(reader.get()));
    m_fieldRefs.push_back({dataset, field, nullptr, nullptr, kind, std::move(reader)});
    return *m_fieldRefIds.insert(key, id);
}

QJSValue ScriptField::value() const
{
    return m_script->fld(m_id);
}

double ScriptNumberField::value() const
{
    return m_script->numberField(m_id);
}

bool ScriptBooleanField::value() const
{
    return m_script->booleanField(m_id);
}

QString ScriptTextField::value() const
{
    return m_script->textField(m_id);
}

QJSValue ReportScript::fld(int id)
{
    if (id < 0 || id >= int(m_fieldRefs.size()))
        return QJSValue();
    FieldRef &ref = m_fieldRefs[id];
    if (!ref.table || !ref.resolved) {
        Field *f = findField(ref.dataset, ref.field); // or throws into the script
        if (!f)
            return QJSValue();
        ref.table = f->dataset();
        ref.resolved = f;
    }
    return readField(ref.resolved, ref.field);
}

const Field *ReportScript::typedField(int id, FieldKind kind)
{
    FieldRef &ref = m_fieldRefs[id];
    Field *f = findField(ref.dataset, ref.field); // or throws into the script
    if (!f)
        return nullptr;
    // Only a table put in the place of another while the report runs can change the type.
    if (fieldKind(f) != kind) {
        m_js.throwError(QStringLiteral("поле \"%1\" не прочитано").arg(ref.field));
        return nullptr;
    }
    ref.table = f->dataset();
    ref.resolved = f;
    return f;
}

// Empty values read as 0, false or the empty text.
template <typename T, typename Read>
T ReportScript::readTyped(int id, FieldKind kind, Read read)
{
    const FieldRef &ref = m_fieldRefs[id];
    const Field *f = ref.table && ref.resolved ? ref.resolved : typedField(id, kind);
    if (!f)
        return T();
    try {
        // Numbers and texts as the table holds them, without a value in between.
        if constexpr (std::is_same_v<T, double> || std::is_same_v<T, QString>) {
            double number = 0;
            const QString *text = nullptr;
            if (f->readPlain(&number, &text)) {
                if constexpr (std::is_same_v<T, double>)
                    return number;
                else
                    return text ? *text : QString();
            }
        }
        const QVariant v = f->value(); // invalid when empty
        return v.isValid() ? read(v) : T();
    } catch (const std::exception &e) {
        m_js.throwError(QString::fromUtf8(e.what()));
    } catch (...) {
        m_js.throwError(QStringLiteral("поле \"%1\" не прочитано").arg(ref.field));
    }
    return T();
}

// The values as the tables hold them are taken as they are; anything else is converted.
double ReportScript::numberField(int id)
{
    return readTyped<double>(id, FieldKind::Number, [](const QVariant &v) {
        switch (v.typeId()) {
        case QMetaType::Double: return *static_cast<const double *>(v.constData());
        case QMetaType::Int: return double(*static_cast<const int *>(v.constData()));
        default: return v.toDouble();
        }
    });
}

bool ReportScript::booleanField(int id)
{
    return readTyped<bool>(id, FieldKind::Boolean, [](const QVariant &v) {
        return v.typeId() == QMetaType::Bool ? *static_cast<const bool *>(v.constData()) : v.toBool();
    });
}

QString ReportScript::textField(int id)
{
    return readTyped<QString>(id, FieldKind::Text, [](const QVariant &v) {
        return v.typeId() == QMetaType::QString ? *static_cast<const QString *>(v.constData()) : v.toString();
    });
}

// A field read as the script reads it, without the script: numbers as doubles, Booleans
// and texts, empty values as 0, false or "". Nothing for a date, a field not read by the
// script yet or one that cannot be read: the script then reads it, and tells what is wrong.
std::optional<QVariant> ReportScript::plainField(int id)
{
    if (id < 0 || id >= int(m_fieldRefs.size()))
        return std::nullopt;
    const FieldRef &ref = m_fieldRefs[id];
    if (!ref.table || !ref.resolved)
        return std::nullopt;
    try {
        double number = 0;
        const QString *text = nullptr;
        if (ref.resolved->readPlain(&number, &text)) {
            if (ref.resolved->dataType() == FieldType::Integer || ref.resolved->dataType() == FieldType::Float)
                return QVariant(number);
            return QVariant(text ? *text : QString());
        }
        QVariant v = ref.resolved->value(); // invalid when empty
        switch (ref.resolved->dataType()) {
        case FieldType::Integer:
        case FieldType::Float:
            if (v.typeId() == QMetaType::Double)
                return v;
            return QVariant(v.isValid() ? v.toDouble() : 0.0);
        case FieldType::Boolean: return QVariant(v.isValid() ? v.toBool() : false);
        case FieldType::String:
        case FieldType::Memo:
            if (v.typeId() == QMetaType::QString)
                return v;
            return QVariant(v.isValid() ? v.toString() : QString());
        case FieldType::Date:
        case FieldType::DateTime: break;
        }
    } catch (...) {
    }
    return std::nullopt;
}

QJSValue ReportScript::readField(const Field *f, const QString &fieldName)
{
    try {
        return fieldValue(f);
    } catch (const std::exception &e) {
        m_js.throwError(QString::fromUtf8(e.what()));
    } catch (...) {
        m_js.throwError(QStringLiteral("поле \"%1\" не прочитано").arg(fieldName));
    }
    return QJSValue();
}

// Empty values read as 0, false, the empty text or the zero date.
QJSValue ReportScript::fieldValue(const Field *f)
{
    const QVariant v = f->value();
    switch (f->dataType()) {
    case FieldType::Integer:
    case FieldType::Float:
        return QJSValue(v.isNull() ? 0.0 : v.toDouble());
    case FieldType::Boolean:
        return QJSValue(v.isNull() ? false : v.toBool());
    case FieldType::Date:
        // A date as the table holds it is taken as it is: an empty one is the zero day too.
        if (v.typeId() == QMetaType::QDate)
            return makeDate(dayNumber(*static_cast<const QDate *>(v.constData())));
        return makeDate(v.isNull() ? 0.0 : dayNumber(v.toDate()));
    case FieldType::DateTime:
        if (v.typeId() == QMetaType::QDateTime)
            return makeDate(dayNumber(*static_cast<const QDateTime *>(v.constData())));
        return makeDate(v.isNull() ? 0.0 : dayNumber(v.toDateTime()));
    case FieldType::String:
    case FieldType::Memo:
        return scriptString(v.isNull() ? QString() : v.toString());
    }
    return QJSValue();
}

// A text as a string of the engine. A plain QJSValue of a QString is turned into a new
// string of the engine at every use; the texts of a report's fields repeat (plates,
// names, times), so the ones seen are kept, up to a bound.
QJSValue ReportScript::scriptString(const QString &text)
{
    constexpr qsizetype kKeptStrings = 4096;
    constexpr qsizetype kLongestKept = 64;
    if (text.size() > kLongestKept)
        return QJSValue(text);
    const auto known = m_strings.constFind(text);
    if (known != m_strings.constEnd())
        return *known;
    QJSValue s = m_js.toScriptValue(text);
    if (m_strings.size() < kKeptStrings)
        m_strings.insert(text, s);
    return s;
}

QJSValue ReportScript::sys(const QString &name)
{
    if (name == QLatin1String("Page"))
        return QJSValue(m_context.pageNumber());
    if (name == QLatin1String("TotalPages"))
        return QJSValue(kTotalPagesMark);
    if (name == QLatin1String("Line"))
        return QJSValue(m_context.lineNumber());
    const double now = dayNumber(m_start);
    if (name == QLatin1String("Date"))
        return makeDate(std::trunc(now));
    if (name == QLatin1String("Time"))
        return makeDate(now - std::trunc(now));
    m_js.throwError(QStringLiteral("нет переменной %1").arg(name));
    return QJSValue();
}

double ReportScript::agg(int id) const
{
    if (id < 0 || id >= int(m_aggregates.size()))
        return 0;
    const Aggregate &a = m_aggregates[id];
    switch (a.kind) {
    case AggregateKind::Sum: return a.sum;
    case AggregateKind::Count: return a.count;
    case AggregateKind::Min: return a.min;
    case AggregateKind::Max: return a.max;
    case AggregateKind::Avg: return a.count > 0 ? a.sum / a.count : 0;
    }
    return 0;
}

QJSValue ReportScript::callUser(int index, int count, const QJSValue &args)
{
    if (index < 0 || index >= m_functions.size())
        return QJSValue();
    const UserFunction *fn = &m_functions[index];
    const int expected = int(fn->declaration.parameters.size());
    if (count != expected) {
        m_js.throwError(QStringLiteral("функция %1 ожидает параметров: %2, передано: %3")
                            .arg(fn->declaration.name).arg(expected).arg(count));
        return QJSValue();
    }
    // The list of the last call is filled again: its room stays.
    QVariantList values = std::move(m_userArgs);
    values.clear();
    values.reserve(count);
    // Held as a value of the engine, the arguments' items are read without a step each.
    const QJSManagedValue items(args, &m_js);
    for (int i = 0; i < count; ++i) {
        const QJSValue a = items.property(quint32(i));
        if (a.isNumber())
            values.append(a.toNumber());
        else if (a.isString())
            values.append(a.toString());
        else if (a.isBool())
            values.append(a.toBool());
        else if (double day; dayOf(a, &day))
            values.append(day);
        else if (a.isDate())
            values.append(dayNumber(a.toDateTime()));
        else
            values.append(jsToVariant(a));
    }
    if (!m_handler)
        return QJSValue(QJSValue::UndefinedValue);
    try {
        const QVariant result = m_handler(m_handlerNames[index], values);
        m_userArgs = std::move(values);
        return variantToJs(result);
    } catch (const AppError &e) {
        m_js.throwError(e.message());
    } catch (const std::exception &e) {
        m_js.throwError(QString::fromUtf8(e.what()));
    } catch (...) { // nothing may cross the script engine's frames
        m_js.throwError(QStringLiteral("ошибка в функции %1").arg(fn->declaration.name));
    }
    return QJSValue();
}

QString ReportScript::dateText(double day) const { return dayNumberText(day); }
QString ReportScript::formatFloat(const QString &mask, double value) const { return formatFloatMask(mask, value); }
QString ReportScript::floatToStr(double value) const { return formatGeneral(value); }
QString ReportScript::formatDateTime(const QString &mask, double day) const { return formatDateTimeMask(mask, day); }

// --- texts and aggregates -----------------------------------------------------

ReportScript::CompiledText &ReportScript::compiledText(MemoView *memo)
{
    const QString &source = memo->text();
    CompiledText *known = nullptr;
    const int slot = memo->compiledSlot;
    if (slot >= 0 && slot < int(m_texts.size()) && m_texts[size_t(slot)]->memo == memo) {
        known = m_texts[size_t(slot)].get();
    } else if (const auto it = m_textSlots.constFind(memo); it != m_textSlots.constEnd()) {
        known = m_texts[size_t(*it)].get();
        memo->compiledSlot = *it;
    }
    // A text not set again shares its characters with the one compiled.
    if (known && known->source.size() == source.size()
        && (known->source.constData() == source.constData() || known->source == source))
        return *known;
    CompiledText ct;
    ct.memo = memo;
    ct.source = source;
    for (const TextSegment &seg : splitExpressions(ct.source)) {
        Segment s;
        s.expression = seg.isExpression;
        if (!seg.isExpression) {
            s.literal = seg.text;
        } else {
            if (seg.text.trimmed().isEmpty())
                continue;
            const QString code = translate(seg.text, [&](const AggregateCall &c) {
                return registerAggregate(memo, c);
            });
            s.code = compileExpression(code, QStringLiteral("%1: [%2]").arg(memo->name(), seg.text));
            if (m_pending)
                m_pending->back().target = {memo, int(ct.segments.size())};
        }
        ct.segments.append(s);
    }
    if (known) {
        *known = std::move(ct);
        return *known;
    }
    m_texts.push_back(std::make_unique<CompiledText>(std::move(ct)));
    memo->compiledSlot = int(m_texts.size()) - 1;
    m_textSlots.insert(memo, memo->compiledSlot);
    return *m_texts.back();
}

// The texts' expressions are compiled all in one function body: the engine's cost of a
// compilation is mostly its own, whatever the size of the code.
void ReportScript::compileTexts()
{
    std::vector<PendingCompile> pending;
    m_pending = &pending;
    try {
        for (ReportComponent *c : m_tpl->allObjects())
            if (c->kind() == ReportComponent::Kind::Memo && static_cast<MemoView *>(c)->allowExpressions())
                compiledText(static_cast<MemoView *>(c));
    } catch (const PrepareError &) {
        // An expression before the error that does not compile is told first, as it would be
        // compiled on its own.
        m_pending = nullptr;
        for (const PendingCompile &p : pending)
            compile(p.code, p.context);
        throw;
    }
    m_pending = nullptr;
    if (pending.empty())
        return;
    QString body = QStringLiteral("return [\n");
    for (const PendingCompile &p : pending)
        body += QStringLiteral("function () { try { return (%1\n); } catch (e) { throw __err(e); } },\n").arg(p.code);
    body += QStringLiteral("];");
    const QJSValue make = compileFunction(body);
    const QJSValue fns = make.isError() || !make.isCallable() ? QJSValue() : make.call();
    const bool whole = fns.isArray() && fns.property(QStringLiteral("length")).toInt() == int(pending.size());
    for (int i = 0; i < int(pending.size()); ++i) {
        const PendingCompile &p = pending[i];
        // One that does not compile is compiled on its own, which tells what is wrong.
        const QJSValue fn = whole ? fns.property(quint32(i)) : compile(p.code, p.context);
        if (p.target.first)
            m_texts[size_t(m_textSlots.value(p.target.first))]->segments[p.target.second].code.fn = fn;
    }
}

namespace {

// The text of a number or a day as the format writes it; the segment's last one while the
// value and the format are the same.
const QString &writtenText(double value, bool day, const DisplayFormat &format, WrittenText &w)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (w.valid && w.bits == bits && w.day == day && w.kind == format.kind
        && w.formatStr.size() == format.formatStr.size()
        && (w.formatStr.constData() == format.formatStr.constData() || w.formatStr == format.formatStr))
        return w.text;
    w.text = day ? formatDisplayDate(value, format) : formatDisplayNumber(value, format);
    w.bits = bits;
    w.day = day;
    w.kind = format.kind;
    w.formatStr = format.formatStr;
    w.valid = true;
    return w.text;
}

} // namespace

QString ReportScript::memoText(MemoView *memo, std::optional<double> *value, bool *isDay, TextUse use)
{
    const bool wantText = use != TextUse::EffectsOnly;
    if (memo->text().isEmpty()) // a box that only shows its fill or frame
        return QString();
    if (!memo->allowExpressions())
        return wantText ? memo->text() : QString();
    const bool print = use == TextUse::Print;
    QString text;
    CompiledText &ct = compiledText(memo);
    const bool single = ct.segments.size() == 1;
    auto append = [&](const QString &part) {
        if (single)
            text = part;
        else
            text += part;
    };
    // A number written by the box's format.
    auto number = [&](double d, Segment &s) {
        if (print && single)
            *value = d;
        append(writtenText(d, false, memo->displayFormat(), s.written));
    };
    // A text: every format writes it as it is.
    auto plainText = [&](const QString &str) {
        const DisplayFormat &format = memo->displayFormat();
        if (print && single && format.kind == DisplayFormat::DateTime) {
            if (ct.parsedFormat.size() != format.formatStr.size()
                || (ct.parsedFormat.constData() != format.formatStr.constData() && ct.parsedFormat != format.formatStr)) {
                ct.parsedDays.clear();
                ct.parsedFormat = format.formatStr;
            }
            constexpr qsizetype kKeptDays = 4096;
            auto known = ct.parsedDays.constFind(str);
            if (known == ct.parsedDays.constEnd()) {
                if (ct.parsedDays.size() >= kKeptDays)
                    ct.parsedDays.clear();
                known = ct.parsedDays.insert(str, parseDisplayDate(str, format));
            }
            if (*known) {
                *value = **known;
                *isDay = true;
            }
        }
        append(str);
    };
    // Any other value (Boolean, empty, a date of the program).
    auto other = [&](const QVariant &v) {
        if (v.typeId() == QMetaType::QString)
            plainText(*static_cast<const QString *>(v.constData()));
        else
            text += formatDisplayValue(v, memo->displayFormat());
    };
    // A day as a date object of the script would give it.
    auto day = [&](double d, Segment &s) {
        if (print && single) {
            *value = d;
            *isDay = memo->displayFormat().kind != DisplayFormat::Numeric; // else printed as a number
        }
        if (wantText)
            text += writtenText(d, true, memo->displayFormat(), s.written);
    };
    for (Segment &s : ct.segments) {
        if (!s.expression) {
            if (wantText)
                text += s.literal;
            continue;
        }
        // A field the script has read before. A number or a text as the table keeps it, and a
        // date by its day, without the script's date object.
        if (s.code.field >= 0 && s.code.field < int(m_fieldRefs.size())) {
            const FieldRef &ref = m_fieldRefs[size_t(s.code.field)];
            const Field *f = ref.table ? ref.resolved : nullptr;
            const FieldType type = f ? f->dataType() : FieldType::Boolean;
            if (type == FieldType::Integer || type == FieldType::Float || type == FieldType::String
                || type == FieldType::Memo) {
                double n = 0;
                const QString *str = nullptr;
                bool read = false;
                try {
                    read = f->readPlain(&n, &str);
                } catch (...) {
                    // read again below, and by the script, which tells what is wrong
                }
                if (read) {
                    if (!wantText)
                        continue;
                    if (type == FieldType::Integer || type == FieldType::Float)
                        number(n, s);
                    else
                        plainText(str ? *str : QString());
                    continue;
                }
            } else if (ref.kind == FieldKind::Any && (type == FieldType::Date || type == FieldType::DateTime)) {
                std::optional<double> d;
                try {
                    const QVariant v = f->value();
                    if (v.isNull())
                        d = 0.0;
                    else if (f->dataType() == FieldType::Date)
                        d = dayNumber(v.toDate());
                    else
                        d = dayNumber(v.toDateTime());
                } catch (...) {
                    // the script reads it again and tells what is wrong
                }
                if (d) {
                    day(*d, s);
                    continue;
                }
            }
        }
        if (std::optional<QVariant> plain = plainField(s.code.field)) {
            if (!wantText)
                continue;
            if (plain->typeId() == QMetaType::Double)
                number(*static_cast<const double *>(plain->constData()), s);
            else
                other(*plain);
            continue;
        }
        const QJSValue result = call(s.code.fn, memo);
        if (result.isNumber()) {
            if (wantText)
                number(result.toNumber(), s);
            continue;
        }
        if (result.isString()) {
            if (wantText)
                plainText(result.toString());
            continue;
        }
        // An object may run script when read: it is read whatever the use.
        if (!wantText && !result.isObject())
            continue;
        if (double d; reportDay(result, &d)) {
            day(d, s);
            continue;
        }
        const QVariant v = jsToVariant(result);
        if (wantText)
            other(v);
    }
    return text;
}

int ReportScript::registerAggregate(MemoView *memo, const AggregateCall &c)
{
    static const char *const names[] = {"SUM", "COUNT", "MIN", "MAX", "AVG"};
    const QString what = QLatin1String(names[int(c.kind)]);
    const ReportBand *container = memo->band();
    const ReportBand *dataBand = nullptr;
    if (!c.bandName.isEmpty()) {
        ReportComponent *b = m_tpl->findObject(c.bandName);
        if (!b || b->kind() != ReportComponent::Kind::Band || !static_cast<ReportBand *>(b)->isDataBand())
            throw PrepareError{QStringLiteral("%1: %2: нет бэнда данных \"%3\"").arg(memo->name(), what, c.bandName)};
        dataBand = static_cast<ReportBand *>(b);
    } else {
        dataBand = m_context.sumDataBand(container);
    }
    if (!dataBand)
        throw PrepareError{QStringLiteral("%1: %2: не указан бэнд данных").arg(memo->name(), what)};
    Aggregate a;
    a.kind = c.kind;
    if (c.kind != AggregateKind::Count) {
        compile(c.expression, QStringLiteral("%1: %2(%3)").arg(memo->name(), what, c.expression));
        a.expression = c.expression;
    }
    a.container = container;
    m_aggregates.push_back(a);
    const int id = int(m_aggregates.size()) - 1;
    BandAggregates &band = m_aggregatesByBand[dataBand];
    band.ids.append(id);
    band.values = QJSValue();
    return id;
}

void ReportScript::resetAggregates(const ReportBand *container)
{
    if (!container)
        return;
    for (Aggregate &a : m_aggregates)
        if (a.container == container)
            a = Aggregate{a.expression, a.kind, a.container};
}

void ReportScript::resetAllAggregates()
{
    for (Aggregate &a : m_aggregates)
        a = Aggregate{a.expression, a.kind, a.container};
}

// A row adds to the aggregates of its band. Aggregates of one reading of a name (a
// variable or a property path, which nothing else happens in) share its value; the
// values come back as one number, or as an array of them.
void ReportScript::accumulate(const ReportBand *dataBand)
{
    auto found = m_aggregatesByBand.constFind(dataBand);
    if (found == m_aggregatesByBand.constEnd())
        return;
    if (found->values.isUndefined()) {
        const auto it = m_aggregatesByBand.find(dataBand);
        static const QRegularExpression reading(QStringLiteral(R"(^\s*[A-Za-z_$][\w$]*(\s*\.\s*[A-Za-z_$][\w$]*)*\s*$)"));
        QStringList values;
        QHash<QString, int> readings;
        it->slotOf.clear();
        for (int id : std::as_const(it->ids)) {
            const Aggregate &a = m_aggregates[id];
            if (a.kind == AggregateKind::Count) {
                it->slotOf.append(-1);
                continue;
            }
            const bool shared = reading.match(a.expression).hasMatch();
            const QString key = a.expression.simplified().remove(QLatin1Char(' '));
            if (shared && readings.contains(key)) {
                it->slotOf.append(readings.value(key));
                continue;
            }
            if (shared)
                readings.insert(key, int(values.size()));
            it->slotOf.append(int(values.size()));
            values << QStringLiteral("+(%1\n)").arg(a.expression);
        }
        it->single = values.size() == 1;
        it->width = int(values.size());
        it->values = QJSValue();
        it->kept.reset();
        if (!it->single) {
            // Several values are written into one array kept for the band and read from
            // here: a new array for every row costs more.
            QStringList zeros;
            for (int i = 0; i < values.size(); ++i)
                zeros << QStringLiteral("0");
            QString body = QStringLiteral("var __values = [%1];\nreturn [function () { try {\n").arg(zeros.join(QLatin1Char(',')));
            for (int i = 0; i < values.size(); ++i)
                body += QStringLiteral("__values[%1] = %2;\n").arg(i).arg(values[i]);
            body += QStringLiteral("} catch (e) { throw __err(e); } }, __values];");
            const QJSValue make = compileFunction(body);
            const QJSValue made = make.isCallable() && !make.isError() ? make.call() : QJSValue();
            if (const QJSValue fn = made.property(0); made.isArray() && fn.isCallable()) {
                it->values = fn;
                it->kept = std::make_shared<QJSManagedValue>(made.property(1), &m_js);
            }
        }
        if (!it->values.isCallable())
            it->values = compile(it->single ? values.first() : QLatin1Char('[') + values.join(QLatin1Char(',')) + QLatin1Char(']'),
                                 QStringLiteral("SUM"));
        found = m_aggregatesByBand.constFind(dataBand);
    }
    // Read without a copy of the band's lists.
    const BandAggregates &band = *found;
    const QJSValue values = call(band.values, QStringLiteral("SUM"));
    std::array<double, 16> known;
    std::vector<double> more;
    double *v = known.data();
    const int count = band.width;
    if (count > int(known.size())) {
        more.resize(size_t(count));
        v = more.data();
    }
    if (band.single)
        v[0] = values.toNumber();
    else if (band.kept)
        for (int i = 0; i < count; ++i)
            v[i] = band.kept->property(quint32(i)).toNumber();
    else
        for (int i = 0; i < count; ++i)
            v[i] = values.property(quint32(i)).toNumber();
    for (qsizetype k = 0; k < band.ids.size(); ++k) {
        Aggregate &a = m_aggregates[size_t(band.ids[k])];
        const int slot = band.slotOf[k];
        if (slot < 0) {
            ++a.count;
            continue;
        }
        const double value = v[slot];
        if (!std::isfinite(value))
            continue;
        a.min = a.count == 0 ? value : std::min(a.min, value);
        a.max = a.count == 0 ? value : std::max(a.max, value);
        a.sum += value;
        ++a.count;
    }
}

} // namespace platform
