#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TextCipher;

// The daily activity log: one file per local day, database/yyyymmdd.log, one enciphered line
// per event (Base64 of the text cipher under the log's pass phrase from setup.ini, ended by
// CR LF). A plain line is nine fields, each followed by a TAB: moment (day serial), station,
// event code, account, mode word, number, two empty fields, operator; its texts are
// Windows-1252, as the reports read them.
namespace RegistroActividad {

enum Evento {
    UsoTerminado = 1,        // number: seconds used (granted, for a prepaid use without account)
    ContadorParado = 2,
    ContadorReanudado = 3,
    AdministradorIniciado = 4,
    AdministradorTerminado = 5,
    ImpresionCobrada = 6,    // number: pages x copies
    ConexionCortada = 9,     // the station's connection closed for its rate; number: the bound, bytes a second
};

// The log file of a day (whether or not it exists).
QString fichero_del_dia(const QDate &dia);

// The plain line of one event; modo 1 gives "CONTADOR", 2 "PREPAGO", any other an empty word.
QByteArray linea_plana(double momento, int puesto, int codigo, const QString &cuenta, int modo,
                       qint64 numero, const QString &operador);

// One line enciphered and Base64-encoded, and back (false when it is not a stored line).
QByteArray cifrar_linea(const QByteArray &plana);
bool descifrar_linea(const QByteArray &guardada, QByteArray *plana);

// Appends one event, dated by the clock's local date and time, to that day's log (created
// owner-only). operador is the login name of the operator at the console. False with a reason
// when the file cannot be written; nothing is written then.
bool registrar_evento(int puesto, const QString &cuenta, int codigo, const QString &operador,
                      int modo, qint64 numero, QString *error = nullptr);

// One event of registrar_eventos.
struct Suceso
{
    int puesto = 0;
    QString cuenta;
    int codigo = 0;
    int modo = 0;
    qint64 numero = 0;
};

// Appends events in their order, all dated by one reading of the clock, to that day's log in
// one write: all of them, or none with a reason.
bool registrar_eventos(const QList<Suceso> &eventos, const QString &operador, QString *error = nullptr);

// The fields of a deciphered line: the text before each TAB, in order.
QStringList campos(const QString &plana);

// Deciphers a whole log into its plain lines, in file order; blank lines are skipped. False
// with a reason when the file cannot be read or a line is not a stored line.
bool leer_registro(const QString &fichero, QStringList *lineas, QString *error = nullptr);
// The same with a cipher made once for many logs (a report over many days).
bool leer_registro(const QString &fichero, const TextCipher &cifra, QStringList *lineas,
                   QString *error = nullptr);
// The plain lines as bytes (Windows-1252), for readers that take them apart themselves. With
// ilegibles, a line that is not a stored line is skipped and counted there instead.
bool leer_lineas(const QString &fichero, const TextCipher &cifra, QList<QByteArray> *planas,
                 QString *error = nullptr, qint64 *ilegibles = nullptr);
// The cipher of the log's pass phrase (made again only when the setting changes).
TextCipher cifra_registro();

} // namespace RegistroActividad
