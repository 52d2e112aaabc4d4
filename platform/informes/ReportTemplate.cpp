/*
 * Reads and writes report templates as JSON documents marked with a format tag. A template holds
 * the page setup, the fixed bands keyed by name, and groups whose header and footer bands hold
 * components. fromJson uses Reader to check every number against its range and to build errors as
 * "source: place: reason" from language-file texts. It fills a fresh template and replaces *this
 * only when everything passes, including the rule that component names are unique. toJson writes
 * the template back while leaving out default values; keys the reader does not know are kept in
 * extra at each level and written back, so they survive a load and save. The lookup helpers go
 * through allBands: fixed bands in BandType order, then each group's header and footer.
 */
#include "ReportTemplate.h"

#include "LanguageFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <cmath>

namespace {

// fromJson refuses a document whose format key differs, and toJson always writes this value.
const QString kFormat = QStringLiteral("menhirvista-report");

// Indexed by ReportTemplate::BandType, so the order must follow that enum; the same keys name the
// bands in the JSON and in error places.
const char *const kBandKeys[ReportTemplate::BandTypeCount] = {"title", "pageHeader", "detail", "summary",
                                                              "pageFooter"};

// Component keys that component() reads and componentJson() writes; any other key of a component
// goes to its extra. A key added to the reader and writer must be added here too, or it would also
// be kept as an extra.
const QStringList &componentKeys()
{
    static const QStringList keys = {
        QStringLiteral("kind"),      QStringLiteral("name"),     QStringLiteral("rect"),
        QStringLiteral("font"),      QStringLiteral("align"),    QStringLiteral("wrap"),
        QStringLiteral("autoSize"),  QStringLiteral("visible"),  QStringLiteral("frame"),
        QStringLiteral("background"), QStringLiteral("text"),    QStringLiteral("field"),
        QStringLiteral("format"),    QStringLiteral("calc"),     QStringLiteral("reset"),
        QStringLiteral("sysvar"),    QStringLiteral("onFormat"), QStringLiteral("onGetText"),
        QStringLiteral("imageFile"), QStringLiteral("imagePng"), QStringLiteral("shape"),
    };
    return keys;
}

// Collects the keys outside known, so they can be stored and written back unchanged.
QJsonObject unknownOf(const QJsonObject &o, const QStringList &known)
{
    QJsonObject extra;
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!known.contains(it.key()))
            extra.insert(it.key(), it.value());
    return extra;
}

// Keys already written win: an extra with the same name as a written key is dropped.
void putExtra(QJsonObject &o, const QJsonObject &extra)
{
    for (auto it = extra.begin(); it != extra.end(); ++it)
        if (!o.contains(it.key()))
            o.insert(it.key(), it.value());
}

QString alignText(Qt::Alignment a)
{
    // The centre bit is tested first, and vertical alignment bits are not saved.
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

Qt::Alignment alignOf(const QString &s)
{
    // Any other text, an absent key included, gives left alignment.
    if (s == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (s == QLatin1String("right"))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

QString number(double d)
{
    // Up to 10 significant digits, so a range check reports, for example, 297.5 and not
    // 297.500000.
    return QString::number(d, 'g', 10);
}

// Parses one document, keeping the source path and the caller's error pointer so every failure
// gives the same message form.
struct Reader
{
    QString source;
    QString *error;
    // Always false, so a check can return fail(...) directly; with no error pointer the message is
    // dropped.
    bool fail(const QString &place, const QString &reason)
    {
        if (error)
            *error = source + QStringLiteral(": ") + place + QStringLiteral(": ") + reason;
        return false;
    }

    // The number at key of o into *out, which keeps its value when the key is absent; a value
    // that is no number or lies outside [min, max] is refused.
    bool read(const QJsonObject &o, const char *key, const QString &place, double min, double max, double *out)
    {
        // An absent or null key is no error and leaves *out unchanged, which keeps the caller's
        // default.
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return true;
        return check(v, QLatin1String(key), place, min, max, out);
    }
    // Starts from the current *out, so an absent key keeps it. A value in range is cut toward
    // zero: 2.7 becomes 2.
    bool read(const QJsonObject &o, const char *key, const QString &place, int min, int max, int *out)
    {
        double d = *out;
        if (!read(o, key, place, double(min), double(max), &d))
            return false;
        *out = int(d);
        return true;
    }
    bool check(const QJsonValue &v, const QString &what, const QString &place, double min, double max, double *out)
    {
        if (!v.isDouble())
            return fail(place, ReportTemplate::text("NoEsNumero").arg(what));
        const double d = v.toDouble();
        // Written as a negated test, so a value that fails both comparisons is also refused.
        if (!(d >= min && d <= max))
            return fail(place, ReportTemplate::text("FueraDeRango").arg(what, number(d), number(min), number(max)));
        *out = d;
        return true;
    }

    // Fills c from one component object. place names where the object sits, and from the point the
    // name is known on, errors also show the component's name.
    bool component(const QJsonValue &v, QString place, ReportComponent *c)
    {
        if (!v.isObject())
            return fail(place, ReportTemplate::text("NoEsObjeto"));
        const QJsonObject o = v.toObject();
        c->kind = o.value(QLatin1String("kind")).toString();
        // kind is checked against the known kinds before anything else; a missing kind reads as
        // empty and is refused.
        if (!ReportTemplate::kinds().contains(c->kind))
            return fail(place, ReportTemplate::text("TipoDesconocido").arg(c->kind));
        c->name = o.value(QLatin1String("name")).toString();
        if (!ReportTemplate::validName(c->name))
            return fail(place, ReportTemplate::text("NombreNoValido").arg(c->name));
        place += QStringLiteral(" (") + c->name + QLatin1Char(')');
        const QJsonArray r = o.value(QLatin1String("rect")).toArray();
        // The rect must be an array of exactly four numbers: x and y may be negative down to
        // -kMaxPageMm, width and height run from 0 to kMaxPageMm.
        if (r.size() != 4)
            return fail(place, ReportTemplate::text("RectCuatro"));
        constexpr double far = ReportTemplate::kMaxPageMm;
        const char *const sides[] = {"rect[0]", "rect[1]", "rect[2]", "rect[3]"};
        double rect[4] = {};
        for (int i = 0; i < 4; ++i)
            if (!check(r[i], QLatin1String(sides[i]), place, i < 2 ? -far : 0, far, &rect[i]))
                return false;
        c->rect = QRectF(rect[0], rect[1], rect[2], rect[3]);
        const QJsonObject f = o.value(QLatin1String("font")).toObject();
        if (f.contains(QLatin1String("family")))
            c->fontFamily = f.value(QLatin1String("family")).toString();
        // The size is read into the current fontSize, so a missing size keeps the component's
        // default.
        if (!read(f, "size", place + QStringLiteral(".font"), ReportTemplate::kMinFontPt, ReportTemplate::kMaxFontPt,
                  &c->fontSize))
            return false;
        c->bold = f.value(QLatin1String("bold")).toBool();
        c->italic = f.value(QLatin1String("italic")).toBool();
        c->alignment = alignOf(o.value(QLatin1String("align")).toString());
        c->wordWrap = o.value(QLatin1String("wrap")).toBool();
        c->autoSize = o.value(QLatin1String("autoSize")).toBool();
        // Only visible defaults to true; the other flags are false when absent, matching what
        // componentJson leaves out.
        c->visible = o.value(QLatin1String("visible")).toBool(true);
        c->frame = o.value(QLatin1String("frame")).toBool();
        c->background = o.value(QLatin1String("background")).toString();
        c->text = o.value(QLatin1String("text")).toString();
        c->field = o.value(QLatin1String("field")).toString();
        c->format = o.value(QLatin1String("format")).toString();
        // "date" and "time" are always accepted. Other formats are limited in length and in digits
        // after the first dot; a long format is cut in the message and marked with "...".
        if (c->format != QLatin1String("date") && c->format != QLatin1String("time") &&
            (c->format.size() > ReportTemplate::kMaxFormatLength ||
             ReportTemplate::decimalsOf(c->format) > ReportTemplate::kMaxDecimals))
            return fail(place, ReportTemplate::text("Formato")
                                   .arg(c->format.left(ReportTemplate::kMaxFormatLength) +
                                            (c->format.size() > ReportTemplate::kMaxFormatLength ? QStringLiteral("...")
                                                                                                  : QString()))
                                   .arg(ReportTemplate::kMaxFormatLength)
                                   .arg(ReportTemplate::kMaxDecimals));
        c->calc = o.value(QLatin1String("calc")).toString();
        c->reset = o.value(QLatin1String("reset")).toString();
        c->sysvar = o.value(QLatin1String("sysvar")).toString();
        c->onFormat = o.value(QLatin1String("onFormat")).toString();
        c->onGetText = o.value(QLatin1String("onGetText")).toString();
        c->imageFile = o.value(QLatin1String("imageFile")).toString();
        // The picture is stored as Base64 text in the JSON and kept here as the raw bytes.
        c->imagePng = QByteArray::fromBase64(o.value(QLatin1String("imagePng")).toString().toLatin1());
        c->shape = o.value(QLatin1String("shape")).toString();
        c->extra = unknownOf(o, componentKeys());
        return true;
    }

    // A band that is absent or null is no error and keeps the band as it was; a value that is not
    // an object is refused.
    bool band(const QJsonValue &v, const QString &place, ReportBand *b)
    {
        if (v.isUndefined() || v.isNull())
            return true;
        if (!v.isObject())
            return fail(place, ReportTemplate::text("NoEsObjeto"));
        const QJsonObject o = v.toObject();
        if (!read(o, "height", place, 0.0, ReportTemplate::kMaxPageMm, &b->height))
            return false;
        const QJsonArray cs = o.value(QLatin1String("components")).toArray();
        // A missing or non-array components value reads as empty. Components are checked in order,
        // and the first failure stops the band with its index in the place.
        b->components.reserve(cs.size());
        for (qsizetype i = 0; i < cs.size(); ++i) {
            ReportComponent c;
            if (!component(cs[i], place + QStringLiteral(".components[%1]").arg(i), &c))
                return false;
            b->components.append(std::move(c));
        }
        b->extra = unknownOf(o, {QStringLiteral("height"), QStringLiteral("components")});
        return true;
    }

    // Reads the page setup into ps, whose current values are the defaults for absent keys.
    bool page(const QJsonObject &p, PageSetup *ps)
    {
        const QString place = QStringLiteral("page");
        ps->paper = p.value(QLatin1String("paper")).toString(ps->paper);
        if (!read(p, "width", place, ReportTemplate::kMinPageMm, ReportTemplate::kMaxPageMm, &ps->widthMm) ||
            !read(p, "height", place, ReportTemplate::kMinPageMm, ReportTemplate::kMaxPageMm, &ps->heightMm))
            return false;
        ps->landscape = p.value(QLatin1String("orientation")).toString() == QLatin1String("landscape");
        const QJsonArray m = p.value(QLatin1String("margins")).toArray();
        // Margins are read only from an array of exactly four numbers, in the order left, top,
        // right, bottom; otherwise the earlier margins stay.
        if (m.size() == 4) {
            double *const margins[] = {&ps->marginLeft, &ps->marginTop, &ps->marginRight, &ps->marginBottom};
            for (int i = 0; i < 4; ++i)
                if (!check(m[i], QStringLiteral("margins[%1]").arg(i), place, 0, ReportTemplate::kMaxPageMm, margins[i]))
                    return false;
        }
        // Checked after width, height, orientation and margins are known: at least kMinBodyMm must
        // remain between the margins in each direction. For example, a 210 mm width with 100 mm
        // margins on each side leaves 10 mm.
        if (ps->pageWidth() - ps->marginLeft - ps->marginRight < ReportTemplate::kMinBodyMm ||
            ps->pageHeight() - ps->marginTop - ps->marginBottom < ReportTemplate::kMinBodyMm)
            return fail(place + QStringLiteral(".margins"), ReportTemplate::text("SinSitio").arg(number(ReportTemplate::kMinBodyMm)));
        ps->printer = p.value(QLatin1String("printer")).toString();
        // Copies and columns start at 1, and the first failure decides the result.
        return read(p, "copies", place, 1, ReportTemplate::kMaxCopies, &ps->copies) &&
               read(p, "columns", place, 1, ReportTemplate::kMaxColumns, &ps->columns);
    }
};

// Writes what component() reads, leaving out false flags, a true visible and empty strings, so a
// saved file holds only what differs from the reader's defaults.
QJsonObject componentJson(const ReportComponent &c)
{
    QJsonObject o;
    o.insert(QLatin1String("kind"), c.kind);
    o.insert(QLatin1String("name"), c.name);
    o.insert(QLatin1String("rect"), QJsonArray{c.rect.x(), c.rect.y(), c.rect.width(), c.rect.height()});
    QJsonObject f{{QLatin1String("family"), c.fontFamily}, {QLatin1String("size"), c.fontSize}};
    if (c.bold)
        f.insert(QLatin1String("bold"), true);
    if (c.italic)
        f.insert(QLatin1String("italic"), true);
    o.insert(QLatin1String("font"), f);
    o.insert(QLatin1String("align"), alignText(c.alignment));
    auto flag = [&o](const char *key, bool value, bool def) {
        if (value != def)
            o.insert(QLatin1String(key), value);
    };
    flag("wrap", c.wordWrap, false);
    flag("autoSize", c.autoSize, false);
    flag("visible", c.visible, true);
    flag("frame", c.frame, false);
    auto text = [&o](const char *key, const QString &value) {
        if (!value.isEmpty())
            o.insert(QLatin1String(key), value);
    };
    text("background", c.background);
    text("text", c.text);
    text("field", c.field);
    text("format", c.format);
    text("calc", c.calc);
    text("reset", c.reset);
    text("sysvar", c.sysvar);
    text("onFormat", c.onFormat);
    text("onGetText", c.onGetText);
    text("imageFile", c.imageFile);
    if (!c.imagePng.isEmpty())
        o.insert(QLatin1String("imagePng"), QString::fromLatin1(c.imagePng.toBase64()));
    text("shape", c.shape);
    // Added last so that the known keys just written take precedence over extras with the same
    // name.
    putExtra(o, c.extra);
    return o;
}

QJsonObject bandJson(const ReportBand &b)
{
    QJsonArray cs;
    for (const ReportComponent &c : b.components)
        cs.append(componentJson(c));
    // Height and components are always written, even for an empty band.
    QJsonObject o{{QLatin1String("height"), b.height}, {QLatin1String("components"), cs}};
    putExtra(o, b.extra);
    return o;
}

} // namespace

bool ReportComponent::isText() const
{
    // Every kind except image, shape and line counts as text.
    static const QStringList textKinds = {QStringLiteral("label"),      QStringLiteral("memo"),
                                          QStringLiteral("dbtext"),     QStringLiteral("dbmemo"),
                                          QStringLiteral("dbrichtext"), QStringLiteral("dbcalc"),
                                          QStringLiteral("sysvar"),     QStringLiteral("variable")};
    return textKinds.contains(kind);
}

// Only these kinds pass the check in Reader::component.
const QStringList &ReportTemplate::kinds()
{
    static const QStringList k = {QStringLiteral("label"),    QStringLiteral("memo"),   QStringLiteral("dbtext"),
                                  QStringLiteral("dbmemo"),   QStringLiteral("dbrichtext"),
                                  QStringLiteral("dbcalc"),   QStringLiteral("sysvar"), QStringLiteral("variable"),
                                  QStringLiteral("image"),    QStringLiteral("shape"),  QStringLiteral("line")};
    return k;
}

QString ReportTemplate::bandName(BandType type)
{
    // type must lie in [0, BandTypeCount), since it indexes kBandKeys directly.
    return QString::fromLatin1(kBandKeys[type]);
}

bool ReportTemplate::load(const QString &path, QString *error)
{
    // A pipe or a device named as a template would never end.
    QFile file(path);
    // A missing file and an unreadable one both give the NoSeLee text after the path.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + QStringLiteral(": ") + text("NoSeLee");
        return false;
    }
    return fromJson(file.readAll(), path, error);
}

bool ReportTemplate::fromJson(const QByteArray &json, const QString &source, QString *error)
{
    Reader r{source, error};
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError) {
        const QByteArray before = json.left(pe.offset);
        const int line = int(before.count('\n')) + 1;
        const int column = int(pe.offset - before.lastIndexOf('\n'));
        return r.fail(QStringLiteral("line %1, column %2").arg(line).arg(column), text("Sintaxis"));
    }
    if (!doc.isObject())
        return r.fail(QStringLiteral("top"), text("NoEsPlantilla"));
    const QJsonObject o = doc.object();
    // The format tag is checked before anything else is read, so other JSON objects are refused as
    // NoEsPlantilla.
    if (o.value(QLatin1String("format")).toString() != kFormat)
        return r.fail(QStringLiteral("format"), text("NoEsPlantilla"));

    // Everything is built in t, and *this is replaced only after every check passes, so a failed
    // load leaves the current template untouched.
    ReportTemplate t;
    t.name = o.value(QLatin1String("name")).toString();
    t.pipeline = o.value(QLatin1String("pipeline")).toString();
    if (!r.page(o.value(QLatin1String("page")).toObject(), &t.page))
        return false;

    const QJsonObject bands = o.value(QLatin1String("bands")).toObject();
    for (int i = 0; i < BandTypeCount; ++i) {
        const QString key = QString::fromLatin1(kBandKeys[i]);
        if (!r.band(bands.value(key), QStringLiteral("bands.") + key, &t.bands[i]))
            return false;
    }
    // A missing groups key gives no groups. An entry that is not an object reads as an empty group
    // with default bands.
    const QJsonArray groups = o.value(QLatin1String("groups")).toArray();
    if (groups.size() > kMaxGroups)
        return r.fail(QStringLiteral("groups"), text("DemasiadosGrupos").arg(groups.size()).arg(kMaxGroups));
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QJsonObject g = groups[i].toObject();
        const QString place = QStringLiteral("groups[%1]").arg(i);
        ReportGroup group;
        group.breakField = g.value(QLatin1String("breakField")).toString();
        group.newPage = g.value(QLatin1String("newPage")).toBool();
        group.repeatHeader = g.value(QLatin1String("repeatHeader")).toBool();
        if (!r.band(g.value(QLatin1String("header")), place + QStringLiteral(".header"), &group.header) ||
            !r.band(g.value(QLatin1String("footer")), place + QStringLiteral(".footer"), &group.footer))
            return false;
        t.groups.append(group);
    }
    // "version" is listed as known so it is not kept as an extra; toJson writes it again itself.
    t.extra = unknownOf(o, {QStringLiteral("format"), QStringLiteral("version"), QStringLiteral("name"),
                            QStringLiteral("pipeline"), QStringLiteral("page"), QStringLiteral("bands"),
                            QStringLiteral("groups")});
    // Component names must be unique across all bands ignoring case, since lookups by name ignore
    // case. allBands and bandPlaces list bands in the same order, so places[b] names the band that
    // all[b] points to.
    QSet<QString> seen;
    const QList<const ReportBand *> all = std::as_const(t).allBands();
    const QStringList places = t.bandPlaces();
    for (qsizetype b = 0; b < all.size(); ++b) {
        for (qsizetype i = 0; i < all[b]->components.size(); ++i) {
            const QString &n = all[b]->components[i].name;
            const QString key = n.toLower();
            if (seen.contains(key))
                return r.fail(places[b] + QStringLiteral(".components[%1] (%2)").arg(i).arg(n), text("NombreRepetido"));
            seen.insert(key);
        }
    }
    *this = t;
    return true;
}

QByteArray ReportTemplate::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("format"), kFormat);
    o.insert(QLatin1String("version"), 1);
    o.insert(QLatin1String("name"), name);
    o.insert(QLatin1String("pipeline"), pipeline);
    o.insert(QLatin1String("page"),
             QJsonObject{{QLatin1String("paper"), page.paper},
                         {QLatin1String("width"), page.widthMm},
                         {QLatin1String("height"), page.heightMm},
                         {QLatin1String("orientation"),
                          page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait")},
                         {QLatin1String("margins"),
                          QJsonArray{page.marginLeft, page.marginTop, page.marginRight, page.marginBottom}},
                         {QLatin1String("printer"), page.printer},
                         {QLatin1String("copies"), page.copies},
                         {QLatin1String("columns"), page.columns}});
    QJsonObject bs;
    // A fixed band is written only when it is present or carries extra keys; group header and
    // footer bands are always written.
    for (int i = 0; i < BandTypeCount; ++i)
        if (bands[i].present() || !bands[i].extra.isEmpty())
            bs.insert(QString::fromLatin1(kBandKeys[i]), bandJson(bands[i]));
    o.insert(QLatin1String("bands"), bs);
    QJsonArray gs;
    for (const ReportGroup &g : groups) {
        QJsonObject go{{QLatin1String("breakField"), g.breakField},
                       {QLatin1String("header"), bandJson(g.header)},
                       {QLatin1String("footer"), bandJson(g.footer)}};
        // newPage and repeatHeader are written only when true, since the reader takes absent as
        // false.
        if (g.newPage)
            go.insert(QLatin1String("newPage"), true);
        if (g.repeatHeader)
            go.insert(QLatin1String("repeatHeader"), true);
        gs.append(go);
    }
    // The groups key is left out when there are none; the reader reads that as an empty list.
    if (!gs.isEmpty())
        o.insert(QLatin1String("groups"), gs);
    putExtra(o, extra);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

bool ReportTemplate::save(const QString &path, QString *error) const
{
    // QSaveFile replaces the target only on commit, so a failed open, write or commit leaves any
    // earlier file in place, and the error carries the path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toJson()) < 0 || !file.commit()) {
        if (error)
            *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

// Fixed bands come first in BandType order, then each group's header and footer, the same order as
// bandPlaces.
QList<ReportBand *> ReportTemplate::allBands()
{
    QList<ReportBand *> list;
    for (auto &b : bands)
        list << &b;
    for (ReportGroup &g : groups)
        list << &g.header << &g.footer;
    return list;
}

// Built to match allBands entry for entry, so an index into one names the same band in the other.
QStringList ReportTemplate::bandPlaces() const
{
    QStringList places;
    for (const char *key : kBandKeys)
        places << QStringLiteral("bands.") + QLatin1String(key);
    for (qsizetype g = 0; g < groups.size(); ++g)
        places << QStringLiteral("groups[%1].header").arg(g) << QStringLiteral("groups[%1].footer").arg(g);
    return places;
}

QList<const ReportBand *> ReportTemplate::allBands() const
{
    QList<const ReportBand *> list;
    for (const auto &b : bands)
        list << &b;
    for (const ReportGroup &g : groups)
        list << &g.header << &g.footer;
    return list;
}

// The first component whose name matches ignoring case is returned; fromJson keeps names unique,
// so at most one can match in a loaded template. nullptr when none matches.
ReportComponent *ReportTemplate::find(const QString &n)
{
    for (ReportBand *b : allBands())
        for (ReportComponent &c : b->components)
            if (c.name.compare(n, Qt::CaseInsensitive) == 0)
                return &c;
    return nullptr;
}

const ReportComponent *ReportTemplate::find(const QString &n) const
{
    // Reuses the non-const search; the result is handed back as a const pointer.
    return const_cast<ReportTemplate *>(this)->find(n);
}

QStringList ReportTemplate::componentNames() const
{
    QStringList names;
    for (const ReportBand *b : allBands())
        for (const ReportComponent &c : b->components)
            names << c.name;
    return names;
}

// A letter or underscore, then letters, digits or underscores; an empty name does not match.
bool ReportTemplate::validName(const QString &n)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(n).hasMatch();
}

// Counts up from 1 until a name is unused ignoring case: "label1" when it is free, otherwise
// "label2", and so on.
QString ReportTemplate::generatedName(const QString &kind) const
{
    const QStringList names = componentNames();
    for (int i = 1;; ++i) {
        const QString candidate = kind + QString::number(i);
        if (!names.contains(candidate, Qt::CaseInsensitive))
            return candidate;
    }
}

int ReportTemplate::decimalsOf(const QString &format)
{
    // Counts the characters after the first dot: "0.00" gives 2, and a format with no dot gives 0.
    const qsizetype dot = format.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : int(format.size() - dot - 1);
}

QString ReportTemplate::text(const char *key)
{
    // Each call looks the key up through a new LanguageFile for the "Report" section.
    return LanguageFile(QStringLiteral("Report")).text(QLatin1String(key));
}
