#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class TDatos;

// The settings entries, by their position in the parameters view.
enum class EntradaOpciones : int {
    Generales = 0, Cuentas, Esquemas, Control, Bonos, Copias, Tickets, Monitor, Correo
};

// One opening of the settings: a copy of both rows and of the INI keys the dialog edits. The
// dialog changes the copy; saving writes back only what the shown entry edits.
struct TCopiaOpciones
{
    QVariantMap opciones;    // every column of the opciones row
    QVariantMap webconfig;   // every column of the webconfig row
    qint64 id_opciones = -1;
    qint64 id_webconfig = -1;

    // Config.ini
    int idioma = 1;
    QStringList iconos;               // Icon0..Icon7: "file,index" or ","
    std::optional<int> alto_fila;     // RowHeight; none: nothing chosen
    QString fuente;
    std::optional<int> tamano;        // Color/Size; none: nothing chosen
    // printer.ini ASCIICodes Edit1..Edit25
    QStringList codigos;
    // setup.ini SMTP/autentificacion
    bool autentificacion = false;
};

// The initial choices of a new account on the accounts entry, each over its table.
enum class EleccionInicial { Bono, Copias, Esquema, Control };

// What saving entry 0 and 7 changes outside the files and the database.
struct TEfectosOpciones
{
    std::function<void(int)> cambiar_idioma;
    std::function<void(int)> intervalo_ping;   // milliseconds
    std::function<void(const QString &, int)> aplicar_fuente;
    std::function<void()> recargar_monitor;
};

class TAjustesOpciones
{
public:
    explicit TAjustesOpciones(TDatos &datos) : m_datos(datos) {}

    // Reads both rows and the INI keys. A missing row reads as an empty one (the first save adds it).
    TCopiaOpciones cargar();

    // Checks the copy for the entry first: on a refusal nothing is applied or written and the
    // result is the language key of the message. Empty when saved. The entry's row and its INI
    // file are stored together or not at all (the file written once, whole); what the settings
    // change in the running console (efectos) is applied only once they are stored.
    QString guardar(EntradaOpciones entrada, TCopiaOpciones &copia, const TEfectosOpciones &efectos);

    // The columns each entry edits (opciones; the mail entry: webconfig).
    static QStringList columnas(EntradaOpciones entrada);
    // Items of cmbfrecuencia and of the ping period (DBComboBox1).
    static const QList<int> &frecuencias();
    static const QList<int> &pings();
    // The item nearest to valor (the smaller of two as near); valor when there are none.
    static int mas_cercano(const QList<int> &items, int valor);

    // The values of a combo filled with "ninguno" then the rows: the row of a 1-based index, or
    // five blanks for none or an index past the rows.
    static QString valor_por_fila(const QStringList &valores, int indice);
    // The 1-based row of valor, 0 when absent.
    static int fila_de_valor(const QStringList &valores, const QString &valor);

    // Column col of every row of table in table order.
    QStringList valores_tabla(const QString &tabla, const QString &col);

    // A combo of an initial choice: "ninguno", then these texts (the descriptions of vouchers
    // and packs, the names of schedules and limits) in table order, and the row of the stored
    // value (0: none).
    struct Eleccion
    {
        QStringList textos;
        int fila = 0;
    };
    Eleccion eleccion(EleccionInicial e, const QString &valor);
    // The value stored for a row of that combo; five blanks for "ninguno" or a row past the end.
    QString valor_elegido(EleccionInicial e, int indice);

    // The operator right that opens each entry.
    static QString derecho(EntradaOpciones entrada);

    // printer.ini's cut codes (ASCIICodes, Edit1..Edit25) as written.
    static QStringList codigos_corte();

    // setup.ini's SMTP log-in (section SMTP, keys user and pass).
    struct CuentaSmtp
    {
        QString usuario;
        QString clave;
    };
    static CuentaSmtp cuenta_smtp();
    // Both keys in one write of setup.ini (readable by its owner only). False with the file and
    // the system's reason in fichero_fallido and motivo_fallo.
    bool guardar_cuenta_smtp(const CuentaSmtp &cuenta);

    // The print monitor's printers changed (set by the printer list, taken by saving entry 7).
    bool recargar_monitor = false;

    // After a save refused with "FicheroNoEscrito" (nothing of it was stored) or with
    // "FicheroNoRenombrado" (the row was stored, the file was not): the file and the system's
    // reason.
    QString fichero_fallido;
    QString motivo_fallo;

private:
    bool actualizar(const QString &tabla, qint64 &id, const QStringList &cols, const QVariantMap &fila);
    TDatos &m_datos;
};
