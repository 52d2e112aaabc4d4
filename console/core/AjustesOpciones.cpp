/*
 * Loads and saves the console's settings dialog. cargar copies the first row of the opciones and
 * webconfig tables, plus keys of config.ini, printer.ini and setup.ini, into a TCopiaOpciones.
 * guardar writes back only what one entry edits, in this order: it checks the copy, prepares the
 * entry's INI file, updates the row inside a transaction, writes the new file before the commit
 * and renames it after, then runs the efectos callbacks. Helpers map combo rows to the stored
 * values of the choice tables, pick the nearest list item and name each entry's operator right;
 * every query goes through m_datos' database.
 */
#include "AjustesOpciones.h"

#include "Database.h"
#include "Escritorio.h"
#include "IniFile.h"
#include "LanguageFile.h"
#include "Paths.h"
#include "Umdatos.h"

#include <QFile>

#include <optional>

namespace {

// INI section that holds the grid's eight icon slots and its row height in config.ini.
const QString kGrid = QStringLiteral("JvContenidoStringGrid");
// Five blanks: the value stored for "no choice" and returned for any combo row that is out of
// range.
const QString kBlancos5 = QStringLiteral("     ");

// Square brackets quote the table and column names that are spliced into the SQL built below.
QString brackets(const QString &name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// The table of an initial choice, its stored column and the column it shows.
struct TablaEleccion
{
    QString tabla;
    QString col;
    QString visible;
};

// Control, and any value not listed, falls to the limites table, whose des column is both the
// stored and the shown value.
TablaEleccion tabla_de(EleccionInicial e)
{
    switch (e) {
    case EleccionInicial::Bono:
        return {QStringLiteral("bonos"), QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION")};
    case EleccionInicial::Copias:
        return {QStringLiteral("copias"), QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION")};
    case EleccionInicial::Esquema:
        return {QStringLiteral("esquemas"), QStringLiteral("NOM"), QStringLiteral("NOM")};
    case EleccionInicial::Control:
        break;
    }
    return {QStringLiteral("limites"), QStringLiteral("des"), QStringLiteral("des")};
}

} // namespace

const QList<int> &TAjustesOpciones::frecuencias()
{
    // Order matters: guardar falls back to first() (5) when the stored mail frequency is not in
    // this list.
    static const QList<int> items = {5, 10, 20, 30, 45, 60, 90, 120, 180, 240, 300, 360};
    return items;
}

const QList<int> &TAjustesOpciones::pings()
{
    static const QList<int> items = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 30, 60};
    return items;
}

// Linear scan that replaces the best item only on a strictly smaller distance, so on a tie the
// earlier item wins. Example with pings: valor 12 gives 10 (distance 2 beats 3 for 15); valor 25
// ties 20 and 30 at 5 and gives 20. With an empty list valor comes back unchanged. The distance is
// taken in qint64 so extreme ints cannot overflow.
int TAjustesOpciones::mas_cercano(const QList<int> &items, int valor)
{
    int mejor = valor;
    qint64 distancia = -1;
    for (int i : items) {
        const qint64 d = qAbs(qint64(i) - valor);
        if (distancia < 0 || d < distancia) {
            mejor = i;
            distancia = d;
        }
    }
    return mejor;
}

// These are the columns actualizar's UPDATE sets. Esquemas, Control, Bonos and Copias fall to
// default with no columns, so saving them only makes sure the row exists.
QStringList TAjustesOpciones::columnas(EntradaOpciones entrada)
{
    switch (entrada) {
    case EntradaOpciones::Generales:
        return {QStringLiteral("alarmaprepago"), QStringLiteral("ping"), QStringLiteral("Apertura_Pre"),
                QStringLiteral("Apertura_Solo_Pre"), QStringLiteral("Apertura_Modo"),
                QStringLiteral("Apertura_Tiempo")};
    case EntradaOpciones::Cuentas:
        return {QStringLiteral("op2_1"), QStringLiteral("cmb_1"), QStringLiteral("cmb_1_val"),
                QStringLiteral("op2_2"), QStringLiteral("pass_ini"), QStringLiteral("op2_6"),
                QStringLiteral("ini_time_act"), QStringLiteral("ini_time"), QStringLiteral("ini_copias_act"),
                QStringLiteral("ini_copias"), QStringLiteral("ini_pausar_imp"), QStringLiteral("ini_esquema"),
                QStringLiteral("ini_control"), QStringLiteral("ini_level"), QStringLiteral("dias_cad_cue"),
                QStringLiteral("cad_cue")};
    case EntradaOpciones::Tickets:
        return {QStringLiteral("impresoratick"), QStringLiteral("TXTCUENTA_INI"), QStringLiteral("TXTCUENTA_FIN")};
    case EntradaOpciones::Monitor:
        return {QStringLiteral("Activar_Monitor")};
    case EntradaOpciones::Correo:
        return {QStringLiteral("smtp"), QStringLiteral("port"), QStringLiteral("de"), QStringLiteral("to1"),
                QStringLiteral("to2"), QStringLiteral("inicio"), QStringLiteral("cambio"), QStringLiteral("fin"),
                QStringLiteral("estado"), QStringLiteral("cada"), QStringLiteral("frecuencia")};
    default:
        return {};
    }
}

// indice 0 is the combo's "ninguno" item, so row n maps to valores[n-1]. Example: indice 3 over
// {"A","B"} is past the end and gives five blanks.
QString TAjustesOpciones::valor_por_fila(const QStringList &valores, int indice)
{
    if (indice < 1 || indice > valores.size())
        return kBlancos5;
    return valores.at(indice - 1);
}

// Inverse of valor_por_fila. indexOf takes the first match, so with duplicate values the earlier
// row is selected; an absent value gives 0, the "ninguno" item.
int TAjustesOpciones::fila_de_valor(const QStringList &valores, const QString &valor)
{
    const int i = valores.indexOf(valor);
    return i < 0 ? 0 : i + 1;
}

// Ordered by rowid so that two separate reads of the same table, one of shown texts and one of
// stored values, line up row for row.
QStringList TAjustesOpciones::valores_tabla(const QString &tabla, const QString &col)
{
    return m_datos.db().texts(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(brackets(col), brackets(tabla)));
}

// The texts come from the visible column, but the row is found in the stored column. Because both
// lists are read in the same rowid order, the index in one points at the same row in the other.
TAjustesOpciones::Eleccion TAjustesOpciones::eleccion(EleccionInicial e, const QString &valor)
{
    const TablaEleccion t = tabla_de(e);
    return {valores_tabla(t.tabla, t.visible), fila_de_valor(valores_tabla(t.tabla, t.col), valor)};
}

// The stored column is read again at call time, not cached from eleccion.
QString TAjustesOpciones::valor_elegido(EleccionInicial e, int indice)
{
    const TablaEleccion t = tabla_de(e);
    return valor_por_fila(valores_tabla(t.tabla, t.col), indice);
}

// Indexed by the enum's integer value, Generales 0 through Correo 8, matching the nine rights in
// order; anything outside 0..8 gives an empty string.
QString TAjustesOpciones::derecho(EntradaOpciones entrada)
{
    static const char *const derechos[] = {"CONFOP", "CONFCUE", "CONFESQ", "CONFCON", "CONFBON",
                                           "CONFBONCOPIAS", "CONFTIC", "CONFPRINTER", "CONFLOGS"};
    const int i = int(entrada);
    return i < 0 || i > 8 ? QString() : QString::fromLatin1(derechos[i]);
}

// All 25 keys are read, although guardar lets only the first 15 be edited.
QStringList TAjustesOpciones::codigos_corte()
{
    const IniFile impresora(Paths::printerIni());
    QStringList codigos;
    for (int i = 1; i <= 25; ++i)
        codigos << impresora.readString(QStringLiteral("ASCIICodes"), QStringLiteral("Edit%1").arg(i));
    return codigos;
}

TAjustesOpciones::CuentaSmtp TAjustesOpciones::cuenta_smtp()
{
    // Opened owner-only, as setup.ini holds the SMTP password.
    const IniFile setup(Paths::setupIni(), IniFile::Access::OwnerOnly);
    return {setup.readString(QStringLiteral("SMTP"), QStringLiteral("user")),
            setup.readString(QStringLiteral("SMTP"), QStringLiteral("pass"))};
}

bool TAjustesOpciones::guardar_cuenta_smtp(const CuentaSmtp &cuenta)
{
    // Cleared first, so a success never leaves an earlier failure's file and reason behind.
    fichero_fallido.clear();
    motivo_fallo.clear();
    IniFile setup(Paths::setupIni(), IniFile::Access::OwnerOnly);
    // beginUpdate and commitUpdate gather both keys into a single write of the file.
    setup.beginUpdate();
    setup.writeString(QStringLiteral("SMTP"), QStringLiteral("user"), cuenta.usuario);
    setup.writeString(QStringLiteral("SMTP"), QStringLiteral("pass"), cuenta.clave);
    if (setup.commitUpdate())
        return true;
    fichero_fallido = setup.path();
    motivo_fallo = setup.lastReason();
    return false;
}

TCopiaOpciones TAjustesOpciones::cargar()
{
    TCopiaOpciones copia;
    // Takes the row with the lowest first column, whose value becomes the id for the later UPDATE.
    // With no row, every column is present as a null QVariant and the id stays -1, which makes
    // actualizar insert a row on the first save.
    auto fila = [this](const QString &tabla, QVariantMap &valores, qint64 &id) {
        Statement q = m_datos.db().query(QStringLiteral("SELECT * FROM %1 ORDER BY 1 LIMIT 1").arg(brackets(tabla)));
        if (q.next()) {
            for (int i = 0; i < q.columnCount(); ++i)
                valores.insert(q.columnName(i), q.value(i));
            id = q.value(0).toLongLong();
        } else {
            for (const QString &c : m_datos.db().columns(tabla))
                valores.insert(c, QVariant());
        }
    };
    fila(QStringLiteral("opciones"), copia.opciones, copia.id_opciones);
    fila(QStringLiteral("webconfig"), copia.webconfig, copia.id_webconfig);

    const IniFile config(Paths::configIni(), IniFile::Access::OwnerOnly);
    // The language is taken from the active language, not from config.ini, although guardar writes
    // it to SiLang/Language.
    copia.idioma = ActiveLanguage::instance().value();
    for (int i = 0; i < 8; ++i)
        copia.iconos << config.readString(kGrid, QStringLiteral("Icon%1").arg(i), QStringLiteral(","));
    copia.alto_fila = config.readInteger(kGrid, QStringLiteral("RowHeight"), 21);
    copia.fuente = config.readString(QStringLiteral("Color"), QStringLiteral("Font"));
    copia.tamano = Escritorio::tamano_fuente(config.readInteger(QStringLiteral("Color"), QStringLiteral("Size"), 8));

    copia.codigos = codigos_corte();

    const IniFile setup(Paths::setupIni(), IniFile::Access::OwnerOnly);
    copia.autentificacion = setup.readBool(QStringLiteral("SMTP"), QStringLiteral("autentificacion"));
    return copia;
}

// id < 0 means no row existed when the copy was loaded. A default row is inserted and its id is
// written back through the reference, so the caller decides whether to keep it. The UPDATE binds
// one placeholder per column, in cols order, and the id last for the WHERE; opciones keys on ID,
// webconfig on Id.
bool TAjustesOpciones::actualizar(const QString &tabla, qint64 &id, const QStringList &cols,
                                  const QVariantMap &fila)
{
    Database &db = m_datos.db();
    if (id < 0) {
        if (!db.exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(brackets(tabla))))
            return false;
        id = db.lastInsertId();
    }
    if (cols.isEmpty())
        return true;
    QStringList sets;
    QVariantList valores;
    for (const QString &c : cols) {
        sets << brackets(c) + QStringLiteral(" = ?");
        valores << fila.value(c);
    }
    valores << id;
    const QString clave = tabla == QLatin1String("opciones") ? QStringLiteral("ID") : QStringLiteral("Id");
    return db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(brackets(tabla), sets.join(QStringLiteral(", ")), clave),
                   valores);
}

QString TAjustesOpciones::guardar(EntradaOpciones entrada, TCopiaOpciones &copia, const TEfectosOpciones &efectos)
{
    fichero_fallido.clear();
    motivo_fallo.clear();
    QVariantMap &o = copia.opciones;
    // Everything is checked before anything is applied.
    switch (entrada) {
    case EntradaOpciones::Generales:
        // An empty optional means no row height or font size was picked in the dialog.
        if (!copia.alto_fila || !copia.tamano)
            return QStringLiteral("SinSeleccion");
        break;
    case EntradaOpciones::Cuentas:
        if (o.value(QStringLiteral("cmb_1")).isNull() || o.value(QStringLiteral("cmb_1_val")).isNull())
            return QStringLiteral("SinSeleccion");
        break;
    case EntradaOpciones::Tickets:
        // Only Edit1..Edit15 are editable. Each non-blank one must parse as an integer no higher
        // than 255: "27" passes, while "300" or "x" refuses the save with CodigoCorte.
        for (const QString &c : copia.codigos.mid(0, 15)) {
            bool ok = true;
            if (!c.trimmed().isEmpty() && (c.trimmed().toInt(&ok) > 255 || !ok))
                return QStringLiteral("CodigoCorte");
        }
        break;
    default:
        break;
    }

    // The entry's INI file gets all its keys in one write: written whole beside the old one
    // inside the row's transaction, renamed over it once the row is committed. A file that
    // cannot be written leaves the row as it was, a refused row leaves the file.
    std::optional<IniFile> fichero;
    // The flag set by the printer list is cleared only when the monitor entry is saved, so a
    // pending reload carries over saves of other entries.
    bool recargar = recargar_monitor;
    switch (entrada) {
    case EntradaOpciones::Generales:
        fichero.emplace(Paths::configIni(), IniFile::Access::OwnerOnly);
        fichero->beginUpdate();
        fichero->writeInteger(QStringLiteral("SiLang"), QStringLiteral("Language"), copia.idioma);
        for (int i = 0; i < 8; ++i)
            fichero->writeString(kGrid, QStringLiteral("Icon%1").arg(i), copia.iconos.value(i, QStringLiteral(",")));
        fichero->writeInteger(kGrid, QStringLiteral("RowHeight"), *copia.alto_fila);
        fichero->writeString(QStringLiteral("Color"), QStringLiteral("Font"), copia.fuente);
        fichero->writeInteger(QStringLiteral("Color"), QStringLiteral("Size"), *copia.tamano);
        // Opening mode 0 stores an opening time of 0, whatever was typed.
        if (o.value(QStringLiteral("Apertura_Modo")).toInt() == 0)
            o.insert(QStringLiteral("Apertura_Tiempo"), 0);
        break;
    case EntradaOpciones::Cuentas:
        // An empty pass_ini is stored as ten spaces.
        if (o.value(QStringLiteral("pass_ini")).toString().isEmpty())
            o.insert(QStringLiteral("pass_ini"), QString(10, QLatin1Char(' ')));
        break;
    case EntradaOpciones::Tickets: {
        if (o.value(QStringLiteral("impresoratick")).toString().isEmpty())
            o.insert(QStringLiteral("impresoratick"), QStringLiteral("NoPrinter"));
        const QString ruta = Paths::printerIni();
        // An existing printer.ini gets owner write permission before it is updated.
        if (QFile::exists(ruta))
            QFile::setPermissions(ruta, QFile::permissions(ruta) | QFile::WriteOwner);
        fichero.emplace(ruta);
        fichero->beginUpdate();
        // Edit16..Edit25 are written empty, so any value beyond the first 15 is cleared.
        for (int i = 1; i <= 25; ++i)
            fichero->writeString(QStringLiteral("ASCIICodes"), QStringLiteral("Edit%1").arg(i),
                                 i <= 15 ? copia.codigos.value(i - 1).trimmed() : QString());
        break;
    }
    case EntradaOpciones::Monitor: {
        // Switching the monitor on or off also asks for a reload, besides a change in the printer
        // list.
        const bool antes = m_datos.opcion(QStringLiteral("Activar_Monitor")).toBool();
        const bool ahora = o.value(QStringLiteral("Activar_Monitor")).toBool();
        recargar = recargar || antes != ahora;
        break;
    }
    case EntradaOpciones::Correo: {
        QVariantMap &w = copia.webconfig;
        // A frequency that is not one of the list items is replaced by the first one, 5.
        if (!frecuencias().contains(w.value(QStringLiteral("frecuencia")).toInt()))
            w.insert(QStringLiteral("frecuencia"), frecuencias().first());
        // Blank mail fields are stored as a single space.
        for (const char *c : {"de", "to1", "to2", "smtp", "port"}) {
            const QString col = QString::fromLatin1(c);
            if (w.value(col).toString().isEmpty())
                w.insert(col, QStringLiteral(" "));
        }
        fichero.emplace(Paths::setupIni(), IniFile::Access::OwnerOnly);
        fichero->beginUpdate();
        fichero->writeBool(QStringLiteral("SMTP"), QStringLiteral("autentificacion"), copia.autentificacion);
        break;
    }
    default:
        break;
    }

    const bool correo = entrada == EntradaOpciones::Correo;
    // The row's id moves to the copy only once committed: a rolled-back insert leaves none.
    qint64 id = correo ? copia.id_webconfig : copia.id_opciones;
    Transaction transaccion(m_datos.db());
    if (!transaccion.ok()
        || !actualizar(correo ? QStringLiteral("webconfig") : QStringLiteral("opciones"), id, columnas(entrada),
                       correo ? copia.webconfig : o))
        return QStringLiteral("ErrorGuardar");
    // The new file is written beside the old one while the transaction is still open. Returning
    // here leaves the transaction uncommitted, so neither the row nor the file changes.
    if (fichero && !fichero->prepareUpdate()) {
        fichero_fallido = fichero->path();
        motivo_fallo = fichero->lastReason();
        return QStringLiteral("FicheroNoEscrito");
    }
    // If the commit fails, the new file has been written but not renamed, so the old file stays in
    // force.
    if (!transaccion.commit())
        return QStringLiteral("ErrorGuardar");
    (correo ? copia.id_webconfig : copia.id_opciones) = id;
    if (fichero && !fichero->finishUpdate()) {
        // Rare (the new file is written; only its renaming failed): the row is stored.
        fichero_fallido = fichero->path();
        motivo_fallo = fichero->lastReason();
        return QStringLiteral("FicheroNoRenombrado");
    }

    // What the saved settings change in the running console, once they are stored.
    if (entrada == EntradaOpciones::Generales) {
        if (copia.idioma != ActiveLanguage::instance().value() && efectos.cambiar_idioma)
            efectos.cambiar_idioma(copia.idioma);
        // The ping period is kept in seconds; the callback takes milliseconds, e.g. 15 becomes
        // 15000.
        if (efectos.intervalo_ping)
            efectos.intervalo_ping(o.value(QStringLiteral("ping")).toInt() * 1000);
        if (efectos.aplicar_fuente)
            efectos.aplicar_fuente(copia.fuente, *copia.tamano);
    }
    if (entrada == EntradaOpciones::Monitor) {
        if (recargar && efectos.recargar_monitor)
            efectos.recargar_monitor();
        // Cleared after every monitor save, whether or not a reload ran.
        recargar_monitor = false;
    }
    return {};
}
