/*
 * Builds a ReportTemplate tree from report XML bytes. The root element supplies the script
 * settings, each page element becomes a ReportPage, the page's children become bands, and the
 * bands' children become views (memo, line, shape, picture, subreport). Reader walks the document
 * depth-first with one QXmlStreamReader. Its attribute helpers turn text into numbers, flags,
 * colours, bit sets and enumerations, and throw ReportError tagged with the current line on any
 * malformed or unsupported value. Each page, band and view stays in a unique_ptr until its subtree
 * is read, so an exception frees partial work. readFr3 then checks that every subreport names a
 * page of the finished template.
 */
#include "platform/report/fr3reader_p.h"
#include "platform/report/functiondecl.h"

#include <QHash>
#include <QXmlStreamReader>

namespace platform {

namespace {

// One-shot parser: read consumes m_xml, so a second call would not start again from the root.
class Reader {
public:
    explicit Reader(const QByteArray &data) : m_xml(data) {}

    // Returns a complete template or throws; nothing partial is ever returned.
    std::unique_ptr<ReportTemplate> read()
    {
        auto tpl = std::make_unique<ReportTemplate>();
        // Empty input and input without any start element both end here.
        if (!m_xml.readNextStartElement())
            fail(QStringLiteral("файл пуст или не является XML"));
        if (m_xml.name() != QLatin1String("TfrxReport"))
            fail(QStringLiteral("корневой элемент \"%1\" не является отчетом").arg(m_xml.name().toString()));
        const auto attrs = m_xml.attributes();
        // A missing ScriptLanguage is accepted and leaves scriptLanguage at its default; only a
        // present value is checked.
        if (attrs.hasAttribute(QLatin1String("ScriptLanguage"))) {
            tpl->scriptLanguage = attrs.value(QLatin1String("ScriptLanguage")).toString();
            // The comparison ignores case, so "jscript" passes as well.
            if (tpl->scriptLanguage.compare(QLatin1String("JScript"), Qt::CaseInsensitive) != 0)
                fail(QStringLiteral("язык сценария \"%1\" не поддерживается").arg(tpl->scriptLanguage));
        }
        tpl->scriptText = text(attrs, "ScriptText.Text");
        tpl->doublePass = boolean(attrs, "EngineOptions.DoublePass", false);

        // Only TfrxReportPage children are kept; any other child of the root is skipped whole,
        // including its subtree.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("TfrxReportPage"))
                tpl->addPage(readPage());
            else
                m_xml.skipCurrentElement();
        }
        // readNextStartElement also returns false on malformed or truncated XML, so this check
        // separates a broken file from a normal end of the root.
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return tpl;
    }

private:
    // Every helper reports through here, so the line number points at the element whose attributes
    // are being read at the time.
    [[noreturn]] void fail(const QString &why)
    {
        throw ReportError(QStringLiteral("строка %1: %2").arg(m_xml.lineNumber()).arg(why));
    }

    // "\r\n" must be replaced before lone '\r', or each Windows line break would become two
    // newlines; "a\r\nb\rc" becomes "a\nb\nc".
    static QString normalizeLines(QString s)
    {
        s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return s;
    }

    // A missing attribute gives def, a null QString unless a default is passed; a present but
    // empty attribute stays empty.
    QString text(const QXmlStreamAttributes &a, const char *name, const QString &def = QString())
    {
        const QLatin1String n(name);
        return a.hasAttribute(n) ? normalizeLines(a.value(n).toString()) : def;
    }

    double number(const QXmlStreamAttributes &a, const char *name, double def)
    {
        const QLatin1String n(name);
        if (!a.hasAttribute(n))
            return def;
        bool ok = false;
        const double v = a.value(n).toString().trimmed().toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("атрибут %1 = \"%2\" не является числом").arg(n, a.value(n).toString()));
        return v;
    }

    int integer(const QXmlStreamAttributes &a, const char *name, int def)
    {
        const QLatin1String n(name);
        if (!a.hasAttribute(n))
            return def;
        const QString s = a.value(n).toString().trimmed();
        bool ok = false;
        // Values beyond int range fall through to toLongLong and are cut down to int, so
        // "4294967295" becomes -1.
        int v = s.toInt(&ok);
        if (!ok)
            v = int(s.toLongLong(&ok)); // colours may be stored unsigned
        if (!ok)
            fail(QStringLiteral("атрибут %1 = \"%2\" не является целым числом").arg(n, s));
        return v;
    }

    // Only "True" or "False" in any letter case are accepted after trimming; "1" or "0" throw.
    // fail never returns, so no return follows it.
    bool boolean(const QXmlStreamAttributes &a, const char *name, bool def)
    {
        const QLatin1String n(name);
        if (!a.hasAttribute(n))
            return def;
        const QString s = a.value(n).toString().trimmed();
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        fail(QStringLiteral("атрибут %1 = \"%2\" не является логическим значением").arg(n, s));
    }

    // A colour: a number, or one of the common colour names.
    int color(const QXmlStreamAttributes &a, const char *name, int def)
    {
        const QLatin1String n(name);
        if (!a.hasAttribute(n))
            return def;
        const QString s = a.value(n).toString().trimmed();
        static const QHash<QString, int> names = {
            {QStringLiteral("clnone"), clNone},     {QStringLiteral("clblack"), 0x000000},
            {QStringLiteral("clmaroon"), 0x000080}, {QStringLiteral("clgreen"), 0x008000},
            {QStringLiteral("clolive"), 0x008080},  {QStringLiteral("clnavy"), 0x800000},
            {QStringLiteral("clpurple"), 0x800080}, {QStringLiteral("clteal"), 0x808000},
            {QStringLiteral("clgray"), 0x808080},   {QStringLiteral("clsilver"), 0xC0C0C0},
            {QStringLiteral("clred"), 0x0000FF},    {QStringLiteral("cllime"), 0x00FF00},
            {QStringLiteral("clyellow"), 0x00FFFF}, {QStringLiteral("clblue"), 0xFF0000},
            {QStringLiteral("clfuchsia"), 0xFF00FF}, {QStringLiteral("claqua"), 0xFFFF00},
            {QStringLiteral("clwhite"), 0xFFFFFF},
        };
        // The lookup is lower-cased, so "clRed" and "CLRED" both match; anything else goes to
        // integer, which reads the same attribute again as a number.
        const auto it = names.constFind(s.toLower());
        if (it != names.constEnd())
            return *it;
        return integer(a, name, def);
    }

    // A set: a number of bits, or "[name,name]" with the names in bit order.
    int set(const QXmlStreamAttributes &a, const char *name, const QStringList &bitNames)
    {
        const QLatin1String n(name);
        // A missing set is always 0, with no caller-supplied default.
        if (!a.hasAttribute(n))
            return 0;
        const QString s = a.value(n).toString().trimmed();
        // Without a leading '[' the value is read as a plain number of bits.
        if (!s.startsWith(QLatin1Char('[')))
            return integer(a, name, 0);
        int bits = 0;
        // mid drops the first and last characters, taken as the brackets: "[fsBold,fsItalic]"
        // gives names 0 and 1, so bits = 3; "[]" gives 0.
        const QString inner = s.mid(1, s.size() - 2);
        for (const QString &part : inner.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // Names are matched case-sensitively after trimming, and the position in bitNames is
            // the bit number.
            const int i = bitNames.indexOf(part.trimmed());
            if (i < 0)
                fail(QStringLiteral("атрибут %1: неизвестное значение \"%2\"").arg(n, part));
            bits |= 1 << i;
        }
        return bits;
    }

    // The position of the text in values is the result, so every list passed here must follow the
    // order of the enum it is cast to: "poLandscape" gives 1.
    int enumeration(const QXmlStreamAttributes &a, const char *name, const QStringList &values, int def)
    {
        const QLatin1String n(name);
        if (!a.hasAttribute(n))
            return def;
        const QString s = a.value(n).toString().trimmed();
        const int i = values.indexOf(s);
        if (i < 0)
            fail(QStringLiteral("атрибут %1: неизвестное значение \"%2\"").arg(n, s));
        return i;
    }

    // An attribute that changes the layout in a way the engine does not follow stops
    // the load unless it holds one of the values the engine prints alike.
    void refuse(const QXmlStreamAttributes &a, const char *name, const QStringList &neutral)
    {
        const QLatin1String n(name);
        if (!a.hasAttribute(n))
            return;
        const QString v = a.value(n).toString().trimmed();
        // Neutral values are compared ignoring case, so "false" passes for "False".
        for (const QString &ok : neutral)
            if (v.compare(ok, Qt::CaseInsensitive) == 0)
                return;
        fail(QStringLiteral("атрибут %1 = \"%2\" не поддерживается").arg(n, v));
    }

    // Fields shared by pages, bands and views: a missing Name or event handler gives an empty
    // string, and a missing coordinate gives 0.
    void readBase(ReportComponent *c, const QXmlStreamAttributes &a)
    {
        c->setObjectName(a.value(QLatin1String("Name")).toString());
        c->setRect(QRectF(number(a, "Left", 0), number(a, "Top", 0), number(a, "Width", 0),
                          number(a, "Height", 0)));
        c->setVisible(boolean(a, "Visible", true));
        c->setOnBeforePrint(a.value(QLatin1String("OnBeforePrint")).toString().trimmed());
        c->setOnAfterPrint(a.value(QLatin1String("OnAfterPrint")).toString().trimmed());
    }

    // Objects are owned here until they are whole, so a failure frees them.
    ReportPage *readPage()
    {
        auto owned = std::make_unique<ReportPage>();
        ReportPage *page = owned.get();
        const auto a = m_xml.attributes();
        readBase(page, a);
        // The page's own rectangle is cleared after readBase, so Left/Top/Width/Height on a page
        // have no effect; paper size and margins describe it instead.
        page->setRect(QRectF());
        // Defaults are 210 by 297 with 10 on every margin when the attributes are absent.
        page->paperWidth = number(a, "PaperWidth", 210);
        page->paperHeight = number(a, "PaperHeight", 297);
        page->leftMargin = number(a, "LeftMargin", 10);
        page->rightMargin = number(a, "RightMargin", 10);
        page->topMargin = number(a, "TopMargin", 10);
        page->bottomMargin = number(a, "BottomMargin", 10);
        // Landscape only for "poLandscape"; a missing Orientation gives portrait, and any other
        // text throws.
        page->landscape = enumeration(a, "Orientation", {QStringLiteral("poPortrait"), QStringLiteral("poLandscape")}, 0) == 1;
        page->titleBeforeHeader = boolean(a, "TitleBeforeHeader", true);
        refuse(a, "Columns", {QStringLiteral("0"), QStringLiteral("1")});
        for (const char *n : {"PrintOnPreviousPage", "MirrorMargins", "EndlessHeight", "EndlessWidth"})
            refuse(a, n, {QStringLiteral("False")});
        // Every child element of a page must be a band; readBand throws on any other element name.
        while (m_xml.readNextStartElement())
            page->addChild(readBand());
        // Ownership goes to the caller only after all bands are read.
        return owned.release();
    }

    ReportBand *readBand()
    {
        static const QHash<QString, BandType> types = {
            {QStringLiteral("TfrxReportTitle"), BandType::ReportTitle},
            {QStringLiteral("TfrxReportSummary"), BandType::ReportSummary},
            {QStringLiteral("TfrxPageHeader"), BandType::PageHeader},
            {QStringLiteral("TfrxPageFooter"), BandType::PageFooter},
            {QStringLiteral("TfrxMasterData"), BandType::MasterData},
            {QStringLiteral("TfrxDetailData"), BandType::DetailData},
            {QStringLiteral("TfrxSubdetailData"), BandType::SubdetailData},
            {QStringLiteral("TfrxGroupHeader"), BandType::GroupHeader},
            {QStringLiteral("TfrxGroupFooter"), BandType::GroupFooter},
            {QStringLiteral("TfrxHeader"), BandType::Header},
            {QStringLiteral("TfrxFooter"), BandType::Footer},
            {QStringLiteral("TfrxChild"), BandType::Child},
        };
        const QString element = m_xml.name().toString();
        const auto it = types.constFind(element);
        if (it == types.constEnd())
            fail(QStringLiteral("неизвестный элемент страницы \"%1\"").arg(element));
        // The element name alone decides the band type.
        auto owned = std::make_unique<ReportBand>(*it);
        ReportBand *band = owned.get();
        const auto a = m_xml.attributes();
        readBase(band, a);
        band->dataSetName = a.value(QLatin1String("DataSetName")).toString().trimmed();
        band->rowCount = integer(a, "RowCount", 0);
        band->condition = text(a, "Condition");
        band->startNewPage = boolean(a, "StartNewPage", false);
        band->stretched = boolean(a, "Stretched", false);
        band->childName = a.value(QLatin1String("Child")).toString().trimmed();
        band->printChildIfInvisible = boolean(a, "PrintChildIfInvisible", false);
        band->printOnFirstPage = boolean(a, "PrintOnFirstPage", true);
        band->printOnLastPage = boolean(a, "PrintOnLastPage", true);
        // ReprintOnNewPage is honoured only on Header bands; on any other band, any value other
        // than False stops the load.
        if (band->bandType() == BandType::Header)
            band->reprintOnNewPage = boolean(a, "ReprintOnNewPage", false);
        else
            refuse(a, "ReprintOnNewPage", {QStringLiteral("False")});
        for (const char *n : {"KeepTogether", "AllowSplit", "KeepChild", "KeepFooter", "KeepHeader",
                              "FooterAfterEach", "PrintOnParent", "ResetPageNumbers"})
            refuse(a, n, {QStringLiteral("False")});
        // PrintIfDetailEmpty is the reverse case: only True is accepted.
        refuse(a, "PrintIfDetailEmpty", {QStringLiteral("True")});
        refuse(a, "Columns", {QStringLiteral("0"), QStringLiteral("1")});
        // The condition passes through text, so a condition made only of whitespace or line breaks
        // also counts as missing.
        if (band->bandType() == BandType::GroupHeader && band->condition.trimmed().isEmpty())
            fail(QStringLiteral("у группы \"%1\" нет условия").arg(band->name()));
        // Each child element of a band becomes a view through readView.
        while (m_xml.readNextStartElement())
            band->addChild(readView());
        return owned.release();
    }

    void readViewBase(ReportView *v, const QXmlStreamAttributes &a)
    {
        readBase(v, a);
        v->setColor(color(a, "Color", clNone));
        ReportFrame &f = v->editFrame();
        // Frame sides map ftLeft, ftRight, ftTop and ftBottom to bits 0 to 3.
        f.sides = set(a, "Frame.Typ", {QStringLiteral("ftLeft"), QStringLiteral("ftRight"),
                                       QStringLiteral("ftTop"), QStringLiteral("ftBottom")});
        f.color = color(a, "Frame.Color", clBlack);
        f.width = number(a, "Frame.Width", 1);
        // ShiftMode index 0 is smAlways, the default when the attribute is absent.
        v->shift = ReportView::Shift(enumeration(a, "ShiftMode", {QStringLiteral("smAlways"),
                                                                 QStringLiteral("smDontShift")}, 0));
    }

    ReportComponent *readView()
    {
        const QString element = m_xml.name().toString();
        const auto a = m_xml.attributes();
        std::unique_ptr<ReportComponent> result;
        // Both memo element names produce the same MemoView.
        if (element == QLatin1String("TfrxMemoView") || element == QLatin1String("TfrxSysMemoView")) {
            auto *m = new MemoView;
            result.reset(m);
            readViewBase(m, a);
            m->setText(text(a, "Text"));
            ReportFont &font = m->editFont();
            // When a font attribute is absent, the value already in the MemoView's font is kept
            // rather than a fixed default.
            font.name = a.hasAttribute(QLatin1String("Font.Name")) ? a.value(QLatin1String("Font.Name")).toString() : font.name;
            font.height = integer(a, "Font.Height", font.height);
            font.color = color(a, "Font.Color", font.color);
            font.style = set(a, "Font.Style", {QStringLiteral("fsBold"), QStringLiteral("fsItalic"),
                                               QStringLiteral("fsUnderline"), QStringLiteral("fsStrikeOut")});
            m->setHAlign(HAlign(enumeration(a, "HAlign", {QStringLiteral("haLeft"), QStringLiteral("haRight"),
                                                          QStringLiteral("haCenter"), QStringLiteral("haBlock")}, 0)));
            m->setVAlign(VAlign(enumeration(a, "VAlign", {QStringLiteral("vaTop"), QStringLiteral("vaBottom"),
                                                          QStringLiteral("vaCenter")}, 0)));
            m->setWordWrap(boolean(a, "WordWrap", true));
            m->setAllowExpressions(boolean(a, "AllowExpressions", true));
            m->gapX = number(a, "GapX", 2);
            m->gapY = number(a, "GapY", 1);
            m->stretch = MemoView::Stretch(enumeration(a, "StretchMode",
                {QStringLiteral("smDontStretch"), QStringLiteral("smActualHeight"), QStringLiteral("smMaxHeight")}, 0));
            refuse(a, "AutoWidth", {QStringLiteral("False")});
            refuse(a, "Underlines", {QStringLiteral("False")});
            refuse(a, "Clipped", {QStringLiteral("True")});
            refuse(a, "Rotation", {QStringLiteral("0")});
            DisplayFormat fmt;
            // The list order matches DisplayFormat::Kind, Text = 0 through Boolean = 3, so the
            // index can be cast directly.
            fmt.kind = DisplayFormat::Kind(enumeration(a, "DisplayFormat.Kind",
                {QStringLiteral("fkText"), QStringLiteral("fkNumeric"), QStringLiteral("fkDateTime"),
                 QStringLiteral("fkBoolean")}, 0));
            fmt.formatStr = text(a, "DisplayFormat.FormatStr");
            m->setDisplayFormat(fmt);
        } else if (element == QLatin1String("TfrxLineView")) {
            auto *l = new LineView;
            result.reset(l);
            readViewBase(l, a);
            l->diagonal = boolean(a, "Diagonal", false);
        } else if (element == QLatin1String("TfrxShapeView")) {
            auto *s = new ShapeView;
            result.reset(s);
            readViewBase(s, a);
            s->shape = ShapeView::Shape(enumeration(a, "Shape",
                {QStringLiteral("skRectangle"), QStringLiteral("skRoundRectangle"), QStringLiteral("skEllipse"),
                 QStringLiteral("skTriangle"), QStringLiteral("skDiamond"), QStringLiteral("skDiagonal1"),
                 QStringLiteral("skDiagonal2")}, 0));
        } else if (element == QLatin1String("TfrxPictureView")) {
            auto *p = new PictureView;
            result.reset(p);
            readViewBase(p, a);
            p->stretched = boolean(a, "Stretched", true);
            p->keepAspectRatio = boolean(a, "KeepAspectRatio", true);
            p->center = boolean(a, "Center", false);
            // A missing or empty picture leaves the view without an image and raises no error.
            const QString hex = a.value(QLatin1String("Picture.PropData")).toString().trimmed();
            if (!hex.isEmpty())
                p->picture = readPicture(hex);
        } else if (element == QLatin1String("TfrxSubreport")) {
            auto *s = new SubreportView;
            result.reset(s);
            readViewBase(s, a);
            s->pageName = a.value(QLatin1String("Page")).toString().trimmed();
            // Only a blank page name is rejected here; whether the page exists is checked in
            // readFr3, because a page named later in the file has not been read yet.
            if (s->pageName.isEmpty())
                fail(QStringLiteral("у вложенного отчета \"%1\" не указана страница").arg(s->name()));
        } else {
            fail(QStringLiteral("неизвестный элемент бэнда \"%1\"").arg(element));
        }
        // Child elements of a view are not read; skipping to the view's end tag lets the band's
        // loop find the next sibling view.
        m_xml.skipCurrentElement();
        return result.release();
    }

    // Picture data in hex: the image file's bytes, optionally after the picture
    // class name (a length byte and the name) and a 4-byte length.
    QImage readPicture(const QString &hex)
    {
        // fromHex skips characters that are not hex digits instead of failing.
        const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
        QImage img;
        // The bytes are first tried as an image file with no header.
        if (img.loadFromData(bytes))
            return img;
        int pos = 0;
        if (!bytes.isEmpty()) {
            // The first byte is taken as the length of a class name only if it lies between 1 and
            // 63 and more bytes follow it; with a 10, pos becomes 11.
            const int len = quint8(bytes.at(0));
            if (len > 0 && len < 64 && bytes.size() > len + 1)
                pos = 1 + len;
        }
        // Tries right after the name and then 4 bytes later, past the length; with no plausible
        // name these are offsets 0 and 4.
        for (int skip : {pos, pos + 4}) {
            if (skip < bytes.size() && img.loadFromData(bytes.mid(skip)))
                return img;
        }
        fail(QStringLiteral("рисунок не прочитан"));
    }

    // The single stream shared by all read methods: each one starts on its element's start tag and
    // must leave the stream on that element's end tag for the caller's loop to stay in step.
    QXmlStreamReader m_xml;
};

} // namespace

std::unique_ptr<ReportTemplate> readFr3(const QByteArray &data)
{
    Reader reader(data);
    // Any error while parsing leaves here as a ReportError, before the checks below.
    auto tpl = reader.read();
    // Sub-reports must name pages of the template.
    for (ReportComponent *c : tpl->allObjects())
        if (c->kind() == ReportComponent::Kind::Subreport) {
            const QString page = static_cast<SubreportView *>(c)->pageName;
            // A subreport whose page is not found makes the whole load fail, and the template is
            // freed along with the unique_ptr.
            if (!tpl->findPage(page))
                throw ReportError(QStringLiteral("вложенный отчет \"%1\": нет страницы \"%2\"").arg(c->name(), page));
        }
    return tpl;
}

} // namespace platform
