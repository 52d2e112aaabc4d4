/*
 * Runs the action wizard TAsistenteAcciones along table rows of key presses and checks where each
 * road ends. Recorrido prepares a SalaAsistente and gives stations 3, 7 and 12 the case's state
 * and grant. It builds the wizard with a rights callback that logs each operation asked, chooses
 * the stations, shows error 5 or the first step, and presses the keys through pulsar. Texts reach
 * the wizard as a function of their key: the parametrized test brackets them, while the language
 * test collects them all and looks each up in FrmOpen.sil. A last test reads the opening presets
 * from opciones.
 */
#include "SalaAsistente.h"
#include "TestPaths.h"

#include "IniFile.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Modo = TAsistenteAcciones::Modo;
using Fin = TAsistenteAcciones::Fin;

// One road through the wizard. Keys, separated by blanks: the keypad's buttons by their
// captions ("0".."9", ".", "ESC", "Inicio", "C", "Supr", "Intro"), "Up"/"Down" for the grid's
// row, and keyboard keys as "k" + name ("kReturn", "kHome", "k4" ...).
// The grid is written as rows separated by ";", columns by "|", the current row marked ">",
// and "-" while hidden. Texts show as their keys in brackets.
struct Caso {
    const char *nombre;
    Modo modo;
    // Station numbers in any order; the wizard lists them sorted, so {12, 3, 7} shows as "3, 7,
    // 12".
    QList<int> seleccion;
    quint8 estado = LIBRE;           // of every station before the action
    // With 1800 granted and 15 minutes added, the result table shows 0:45:00, since 1800 + 900 =
    // 2700 s.
    qint32 concedidos = 0;           // granted seconds of every station before the action
    // The opening presets. pre, solo_pre, modo and tiempo come from the Apertura_* settings, as
    // the last test reads them.
    TOpcionesApertura apertura = {};
    bool permiso = true;             // the answer of the rights check
    const char *teclas = "";
    // What follows:
    Fin fin = Fin::Sigue;
    // The step the wizard stands at after the last key, counted from 0 at the first step.
    int paso = 0;
    bool en_error = false;
    const char *mensaje = "";
    const char *rejilla = "-";
    // The digits typed so far, capped at 30000. "3 0 0 0 0 0 7" keeps 30000, a 40000 preset is cut
    // to 30000, and a fifth 9 after 9999 is refused because 99999 exceeds the cap.
    const char *minutos = "";
    // The minutes as h:mm:ss: 45 gives 0:45:00, 305 gives 5:05:00, 9999 gives 166:39:00 and 30000
    // gives 500:00:00.
    const char *tiempo = "";
    // The stations after the case, as SalaAsistente::describir writes them. The granted seconds
    // follow the minutes: 45 minutes give 2700s, 30000 give 1800000s, and a timed stop of 5
    // minutes gives 300000, that is 5 × 60000.
    const char *puestos = "3:0, 7:0, 12:0";
    // In switch-off, the operation asked follows the grid row chosen: one Down asks 1, two ask 2.
    // The cases of other modes expect none.
    const char *permisos = "";       // the operations the rights check was asked
};

// gtest prints a failing parameter through PrintTo, so a failure names the case instead of dumping
// its bytes.
void PrintTo(const Caso &c, std::ostream *os) { *os << c.nombre; }

// The minutes step's message: two line breaks, then Teclea_Tiempo and To_Confirm. It only matches
// when keys are bracketed, as the parametrized test does.
const char *const kMinutos = "\n\n[Teclea_Tiempo]\n[To_Confirm]";

// Each row sets only the fields that differ from Caso's defaults. The "." key and the keyboard's
// comma and period leave the minutes unchanged, so "4 . 5" still gives 45. Keypad digits pressed
// before the minutes step are kept ("7" shows as minutes 7), while keyboard digits are dropped
// there.
const Caso kCasos[] = {
    // Opening: the way, the station list, the minutes, the confirmation table.
    {.nombre = "openShowsBothWaysCountedFirst", .modo = Modo::Abrir, .seleccion = {3, 7},
     .mensaje = "[Modo]", .rejilla = ">[Modo0];[Modo1]"},
    {.nombre = "openCountedAppliesAtTheListStep", .modo = Modo::Abrir, .seleccion = {3},
     .teclas = "Intro Intro", .fin = Fin::Aceptar, .paso = 2, .mensaje = "[Confirmar_P]",
     .rejilla = ">3", .puestos = "3:1, 7:0, 12:0"},
    {.nombre = "stationListIsSortedByNumber", .modo = Modo::Abrir, .seleccion = {12, 3, 7},
     .teclas = "Down Intro", .paso = 1, .mensaje = "[Confirmar_Ps]", .rejilla = ">3, 7, 12"},
    {.nombre = "openPrepaidConfirmationTable", .modo = Modo::Abrir, .seleccion = {7, 3},
     .teclas = "Down Intro Intro 4 . 5 Intro", .paso = 3, .mensaje = "[Confirmar_Pre]",
     .rejilla = ">[Puesto]|[Tiempo_Pre];3|0:45:00;7|0:45:00", .minutos = "45", .tiempo = "0:45:00"},
    {.nombre = "openPrepaid45MinutesForTwoStations", .modo = Modo::Abrir, .seleccion = {7, 3},
     .teclas = "Down Intro Intro 4 5 Intro Intro", .fin = Fin::Aceptar, .paso = 3,
     .mensaje = "[Confirmar_Pre]", .rejilla = ">[Puesto]|[Tiempo_Pre];3|0:45:00;7|0:45:00",
     .minutos = "45", .tiempo = "0:45:00", .puestos = "3:2+2700s, 7:2+2700s, 12:0"},
    {.nombre = "inicioFromTheTableStartsAgain", .modo = Modo::Abrir, .seleccion = {3, 7},
     .teclas = "Down Intro Intro 4 5 Intro Inicio", .mensaje = "[Modo]",
     .rejilla = ">[Modo0];[Modo1]"},
    {.nombre = "escBeforeApplyingCancels", .modo = Modo::Abrir, .seleccion = {3, 7},
     .teclas = "Down Intro Intro 4 5 Intro ESC", .fin = Fin::Cancelar, .paso = 3,
     .mensaje = "[Confirmar_Pre]", .rejilla = ">[Puesto]|[Tiempo_Pre];3|0:45:00;7|0:45:00",
     .minutos = "45", .tiempo = "0:45:00"},

    // The minutes entry.
    {.nombre = "zeroMinutesCannotBeConfirmed", .modo = Modo::Abrir, .seleccion = {3},
     .teclas = "Down Intro Intro 0 0 Intro", .paso = 2, .mensaje = kMinutos, .tiempo = "0:00:00"},
    {.nombre = "suprRemovesTheLastDigit", .modo = Modo::Abrir, .seleccion = {3},
     .teclas = "Down Intro Intro 1 2 Supr", .paso = 2, .mensaje = kMinutos, .minutos = "1",
     .tiempo = "0:01:00"},
    {.nombre = "suprAgainEmptiesTheEntry", .modo = Modo::Abrir, .seleccion = {3},
     .teclas = "Down Intro Intro 1 2 Supr Supr Intro", .paso = 2, .mensaje = kMinutos,
     .tiempo = "0:00:00"},
    {.nombre = "cClearsTheEntry", .modo = Modo::Abrir, .seleccion = {3},
     .teclas = "Down Intro Intro 4 5 C Intro", .paso = 2, .mensaje = kMinutos, .tiempo = "0:00:00"},
    {.nombre = "digitsPastTheCapAreRefused", .modo = Modo::Abrir, .seleccion = {3},
     .teclas = "Down Intro Intro 3 0 0 0 0 0 7", .paso = 2, .mensaje = kMinutos,
     .minutos = "30000", .tiempo = "500:00:00"},
    {.nombre = "aLargerNumberIsRefusedEarlier", .modo = Modo::Abrir, .seleccion = {3},
     .teclas = "Down Intro Intro 9 9 9 9 9", .paso = 2, .mensaje = kMinutos, .minutos = "9999",
     .tiempo = "166:39:00"},
    {.nombre = "buttonDigitsAtOtherStepsAreKept", .modo = Modo::Abrir, .seleccion = {3},
     .teclas = "7 Down Intro", .paso = 1, .mensaje = "[Confirmar_P]", .rejilla = ">3",
     .minutos = "7"},
    {.nombre = "keyboardDigitsOnlyAtTheMinutesStep", .modo = Modo::Abrir, .seleccion = {3},
     .teclas = "k7 Down Intro", .paso = 1, .mensaje = "[Confirmar_P]", .rejilla = ">3"},
    {.nombre = "keyboardRoad", .modo = Modo::Abrir, .seleccion = {3},
     .apertura = {.pre = true, .modo = 1},
     .teclas = "kReturn kEnter k4 k5 kBackspace k6 kComma kPeriod kReturn", .paso = 3,
     .mensaje = "[Confirmar_Pre]", .rejilla = ">[Puesto]|[Tiempo_Pre];3|0:46:00", .minutos = "46",
     .tiempo = "0:46:00"},
    {.nombre = "keyboardClearHomeAndEscape", .modo = Modo::Abrir, .seleccion = {3},
     .apertura = {.pre = true, .modo = 1, .tiempo = 20},
     .teclas = "kReturn kReturn kC k4 kDelete kHome kEscape", .fin = Fin::Cancelar,
     .mensaje = "[Modo]", .rejilla = "[Modo0];>[Modo1]"},

    // The Apertura_* presets.
    {.nombre = "presetPrepaidRowIsChosen", .modo = Modo::Abrir, .seleccion = {3},
     .apertura = {.pre = true, .modo = 1, .tiempo = 30}, .mensaje = "[Modo]",
     .rejilla = "[Modo0];>[Modo1]"},
    {.nombre = "presetMinutesAreTyped", .modo = Modo::Abrir, .seleccion = {3},
     .apertura = {.pre = true, .modo = 1, .tiempo = 30}, .teclas = "Intro Intro", .paso = 2,
     .mensaje = kMinutos, .minutos = "30", .tiempo = "0:30:00"},
    {.nombre = "presetMinutesTakeMoreDigits", .modo = Modo::Abrir, .seleccion = {3},
     .apertura = {.pre = true, .modo = 1, .tiempo = 30}, .teclas = "Intro Intro 5", .paso = 2,
     .mensaje = kMinutos, .minutos = "305", .tiempo = "5:05:00"},
    {.nombre = "presetMinutesAreBounded", .modo = Modo::Abrir, .seleccion = {3},
     .apertura = {.pre = true, .modo = 1, .tiempo = 40000}, .teclas = "Intro Intro 9 Intro Intro",
     .fin = Fin::Aceptar, .paso = 3, .mensaje = "[Confirmar_Pre]",
     .rejilla = ">[Puesto]|[Tiempo_Pre];3|500:00:00", .minutos = "30000", .tiempo = "500:00:00",
     .puestos = "3:2+1800000s, 7:0, 12:0"},
    {.nombre = "onlyThePresetWayIsOffered", .modo = Modo::Abrir, .seleccion = {3},
     .apertura = {.pre = true, .solo_pre = true, .modo = 1}, .mensaje = "[Modo]",
     .rejilla = ">[Modo1]"},
    {.nombre = "onlyThePresetWayOpensThatWay", .modo = Modo::Abrir, .seleccion = {3},
     .apertura = {.pre = true, .solo_pre = true, .modo = 1, .tiempo = 30},
     .teclas = "Intro Intro Intro Intro", .fin = Fin::Aceptar, .paso = 3,
     .mensaje = "[Confirmar_Pre]", .rejilla = ">[Puesto]|[Tiempo_Pre];3|0:30:00", .minutos = "30",
     .tiempo = "0:30:00", .puestos = "3:2+1800s, 7:0, 12:0"},
    {.nombre = "onlyThePresetCountedWay", .modo = Modo::Abrir, .seleccion = {3},
     .apertura = {.pre = true, .solo_pre = true, .modo = 0}, .teclas = "Intro Intro",
     .fin = Fin::Aceptar, .paso = 2, .mensaje = "[Confirmar_P]", .rejilla = ">3",
     .puestos = "3:1, 7:0, 12:0"},

    // Adding time: the result table stays until Intro.
    {.nombre = "addTimeOffersOneOption", .modo = Modo::IncrementarTiempo, .seleccion = {3},
     .estado = PREPAGO, .concedidos = 1800, .mensaje = "[Sel_Opcion]", .rejilla = ">[Op1]",
     .puestos = "3:2+1800s, 7:2+1800s, 12:2+1800s"},
    {.nombre = "addTimeShowsTheNewTotal", .modo = Modo::IncrementarTiempo, .seleccion = {3},
     .estado = PREPAGO, .concedidos = 1800, .teclas = "Intro Intro 1 5 Intro Intro", .paso = 4,
     .mensaje = "[Confirmar_Pre]", .rejilla = ">[Puesto]|[TiempoTotal];3|0:45:00", .minutos = "15",
     .tiempo = "0:15:00", .puestos = "3:2+2700s OFFGNIP, 7:2+1800s, 12:2+1800s"},
    {.nombre = "onlyIntroActsOnTheResultTable", .modo = Modo::IncrementarTiempo, .seleccion = {3},
     .estado = PREPAGO, .concedidos = 1800, .teclas = "Intro Intro 1 5 Intro Intro ESC Inicio C 5",
     .paso = 4, .mensaje = "[Confirmar_Pre]", .rejilla = ">[Puesto]|[TiempoTotal];3|0:45:00",
     .minutos = "15", .tiempo = "0:15:00", .puestos = "3:2+2700s OFFGNIP, 7:2+1800s, 12:2+1800s"},
    {.nombre = "introClosesTheResultTable", .modo = Modo::IncrementarTiempo, .seleccion = {3},
     .estado = PREPAGO, .concedidos = 1800, .teclas = "Intro Intro 1 5 Intro Intro Intro",
     .fin = Fin::Aceptar, .paso = 4, .mensaje = "[Confirmar_Pre]",
     .rejilla = ">[Puesto]|[TiempoTotal];3|0:45:00", .minutos = "15", .tiempo = "0:15:00",
     .puestos = "3:2+2700s OFFGNIP, 7:2+1800s, 12:2+1800s"},

    // Stopping the counter.
    {.nombre = "stopManualAppliesAtTheListStep", .modo = Modo::Detener, .seleccion = {3},
     .estado = OCUPADO, .teclas = "Up Intro Intro", .fin = Fin::Aceptar, .paso = 2,
     .mensaje = "[Confirmar_Stop]", .rejilla = ">3", .puestos = "3:5, 7:1, 12:1"},
    {.nombre = "stopTimedAsksTheMinutes", .modo = Modo::Detener, .seleccion = {3, 7},
     .estado = OCUPADO, .teclas = "Down Intro Intro", .paso = 2,
     .mensaje = "\n\n[Reactivar_En]\n[To_Confirm]", .tiempo = "0:00:00",
     .puestos = "3:1, 7:1, 12:1"},
    {.nombre = "stopTimedConfirmsOneTime", .modo = Modo::Detener, .seleccion = {3, 7},
     .estado = OCUPADO, .teclas = "Down Intro Intro 5 Intro", .paso = 3,
     .mensaje = "[ConfirmarTiempo]", .rejilla = ">0:05:00", .minutos = "5", .tiempo = "0:05:00",
     .puestos = "3:1, 7:1, 12:1"},
    {.nombre = "stopTimedApplies", .modo = Modo::Detener, .seleccion = {3, 7}, .estado = OCUPADO,
     .teclas = "Down Intro Intro 5 Intro Intro", .fin = Fin::Aceptar, .paso = 3,
     .mensaje = "[ConfirmarTiempo]", .rejilla = ">0:05:00", .minutos = "5", .tiempo = "0:05:00",
     .puestos = "3:5 r300000, 7:5 r300000, 12:1"},

    // Switching off: the option's right is asked.
    {.nombre = "switchOffListsTheStations", .modo = Modo::Apagar, .seleccion = {3, 7},
     .teclas = "Down Down Intro", .paso = 1, .mensaje = "[ConfirmarApagados]",
     .rejilla = ">3, 7", .permisos = "2"},
    {.nombre = "switchOffApplies", .modo = Modo::Apagar, .seleccion = {3, 7},
     .teclas = "Down Down Down Intro Intro", .fin = Fin::Aceptar, .paso = 1,
     .mensaje = "[ConfirmarApagados]", .rejilla = ">3, 7", .puestos = "3:0 OFF2, 7:0 OFF2, 12:0",
     .permisos = "2"},
    {.nombre = "refusedSwitchOffOptionShowsError6", .modo = Modo::Apagar, .seleccion = {3, 7},
     .permiso = false, .teclas = "Down Intro", .en_error = true, .mensaje = "[Error6]",
     .permisos = "1"},
    {.nombre = "errorStateTakesOnlyEsc", .modo = Modo::Apagar, .seleccion = {3, 7},
     .permiso = false, .teclas = "Down Intro Intro Inicio 5 Supr ESC", .fin = Fin::Cancelar,
     .en_error = true, .mensaje = "[Error6]", .permisos = "1"},
    {.nombre = "noStationShowsError5", .modo = Modo::Abrir, .seleccion = {3, 7}, .estado = OCUPADO,
     .teclas = "Intro 4 Inicio", .en_error = true, .mensaje = "[Error5]",
     .puestos = "3:1, 7:1, 12:1"},
    {.nombre = "noStationEscCancels", .modo = Modo::Abrir, .seleccion = {3, 7}, .estado = OCUPADO,
     .teclas = "Intro ESC", .fin = Fin::Cancelar, .en_error = true, .mensaje = "[Error5]",
     .puestos = "3:1, 7:1, 12:1"},

    // Actions confirmed at the first step.
    {.nombre = "closeOneStation", .modo = Modo::Cerrar, .seleccion = {7}, .estado = OCUPADO,
     .teclas = "Intro", .fin = Fin::Aceptar, .mensaje = "[Confirmar_U]", .rejilla = ">7",
     .puestos = "3:1, 7:0, 12:1"},
    {.nombre = "closeListsSortedStations", .modo = Modo::Cerrar, .seleccion = {12, 3, 7},
     .estado = PREPAGO, .mensaje = "[Confirmar_V]", .rejilla = ">3, 7, 12",
     .puestos = "3:2, 7:2, 12:2"},
    {.nombre = "resume", .modo = Modo::Reanudar, .seleccion = {3, 12}, .estado = DETENIDO,
     .teclas = "Intro", .fin = Fin::Aceptar, .mensaje = "[ConfirmarRestarts]", .rejilla = ">3, 12",
     .puestos = "3:1, 7:5, 12:1"},
    {.nombre = "deactivate", .modo = Modo::Desactivar, .seleccion = {3}, .teclas = "Intro",
     .fin = Fin::Aceptar, .mensaje = "[ConfirmarDesactivacion]", .rejilla = ">3",
     .puestos = "3:3, 7:0, 12:0"},
    {.nombre = "activate", .modo = Modo::Activar, .seleccion = {3, 7}, .estado = DESACTIVADO,
     .teclas = "Intro", .fin = Fin::Aceptar, .mensaje = "[ConfirmarActivaciones]",
     .rejilla = ">3, 7", .puestos = "3:0, 7:0, 12:3"},
    {.nombre = "administratorModeOn", .modo = Modo::AbrirAdministrador, .seleccion = {12},
     .teclas = "Intro", .fin = Fin::Aceptar, .mensaje = "[Confirmar_Admin]", .rejilla = ">12",
     .puestos = "3:0, 7:0, 12:4"},
    {.nombre = "administratorModeOffEscCancels", .modo = Modo::CerrarAdministrador,
     .seleccion = {3, 7}, .estado = ADM, .teclas = "ESC", .fin = Fin::Cancelar,
     .mensaje = "[ConfirmarNoAdmins]", .rejilla = ">3, 7", .puestos = "3:4, 7:4, 12:4"},
};

// Renders the grid as the cases write it: rows joined by ";", cells by "|", and the current row
// prefixed ">". A current header row [Puesto], [Tiempo_Pre] over 3, 0:45:00 gives
// ">[Puesto]|[Tiempo_Pre];3|0:45:00".
QString rejilla(const TAsistenteAcciones &a)
{
    // A hidden grid gives "-" whatever rows it still holds.
    if (!a.rejilla_visible)
        return QStringLiteral("-");
    QStringList filas;
    for (int r = 0; r < a.filas.size(); ++r)
        filas << (r == a.fila ? QStringLiteral(">") : QString()) + a.filas.at(r).join(QLatin1Char('|'));
    return filas.join(QLatin1Char(';'));
}

// Turns a keyboard key name into a Qt key code, or 0 when the name is unknown.
int tecla(const QString &nombre)
{
    static const QHash<QString, int> teclas = {
        {QStringLiteral("Return"), Qt::Key_Return}, {QStringLiteral("Enter"), Qt::Key_Enter},
        {QStringLiteral("Escape"), Qt::Key_Escape}, {QStringLiteral("Home"), Qt::Key_Home},
        {QStringLiteral("Backspace"), Qt::Key_Backspace}, {QStringLiteral("Delete"), Qt::Key_Delete},
        {QStringLiteral("C"), Qt::Key_C}, {QStringLiteral("Comma"), Qt::Key_Comma},
        {QStringLiteral("Period"), Qt::Key_Period},
    };
    // A single digit maps by offset from Key_0, so "4" gives Key_4; Qt's digit keys are
    // consecutive.
    if (nombre.size() == 1 && nombre.at(0).isDigit())
        return Qt::Key_0 + nombre.at(0).digitValue();
    return teclas.value(nombre, 0);
}

// Presses one key; false when the key is not known.
bool pulsar(TAsistenteAcciones &a, const QString &t, Fin *fin)
{
    // Keypad captions mapped to the symbol names Teclado_Simb receives; "C" is sent as "cero" and
    // "Inicio" as "atras".
    static const QHash<QString, QString> simbolos = {
        {QStringLiteral("."), QStringLiteral("punto")},   {QStringLiteral("ESC"), QStringLiteral("esc")},
        {QStringLiteral("Inicio"), QStringLiteral("atras")}, {QStringLiteral("C"), QStringLiteral("cero")},
        {QStringLiteral("Supr"), QStringLiteral("supr")}, {QStringLiteral("Intro"), QStringLiteral("Intro")},
    };
    *fin = Fin::Sigue;
    // Digits are checked before the "k" prefix, so "7" is a keypad press and "k7" a keyboard one.
    // Grid moves go through elegir_fila with the current row ± 1 and leave fin at Sigue.
    if (t == QLatin1String("Down") || t == QLatin1String("Up")) {
        a.elegir_fila(a.fila + (t == QLatin1String("Down") ? 1 : -1));
    } else if (t.size() == 1 && t.at(0).isDigit()) {
        *fin = a.Teclado_Num(t.at(0).digitValue());
    } else if (simbolos.contains(t)) {
        *fin = a.Teclado_Simb(simbolos.value(t));
    } else if (t.startsWith(QLatin1Char('k')) && tecla(t.mid(1)) != 0) {
        *fin = a.tecla(tecla(t.mid(1)));
    } else {
        // An unknown name returns false, which recorrer turns into a fatal failure that names the
        // key.
        return false;
    }
    return true;
}

// The wizard over a fresh room, as an action handler shows it, then the case's keys.
struct Recorrido {
    SalaAsistente sala;
    // The operation numbers the rights check was asked for, in order.
    QStringList permisos;
    std::unique_ptr<TAsistenteAcciones> asistente;
    // How the last key press left the wizard; Sigue while it is still open.
    Fin fin = Fin::Sigue;

    // A failed preparation stops recorrer at once, since ASSERT_TRUE returns from a void function;
    // callers then check HasFatalFailure.
    void recorrer(const Caso &c, TAsistenteAcciones::Textos textos)
    {
        QString error;
        ASSERT_TRUE(sala.preparar(&error)) << error.toStdString();
        // Every station gets the same state and grant, so only the case's selection decides which
        // stations the action takes.
        for (int n : {3, 7, 12}) {
            sala.puesto(n)->estado_puesto = c.estado;
            // A stopped counter stops a counted use.
            if (c.estado == DETENIDO)
                sala.puesto(n)->estado_guardado = OCUPADO;
            sala.puesto(n)->segundos_concedidos = c.concedidos;
        }
        // The rights callback logs each operation asked and answers with the case's permiso. It
        // holds the case by reference, which outlives the wizard in both tests.
        asistente = std::make_unique<TAsistenteAcciones>(
            *sala.acciones,
            [this, &c](int op) {
                permisos << QString::number(op);
                return c.permiso;
            },
            c.apertura, std::move(textos));
        // The mode is set before elegir. When elegir takes no station, the wizard opens on error 5
        // instead of its first step, as when opening stations that are already OCUPADO.
        asistente->modo = c.modo;
        if (sala.elegir(c.modo, c.seleccion) == 0)
            asistente->mostrar_error(5);
        if (!asistente->en_error)
            asistente->mostrar_inicio();
        // Empty parts are skipped, so an empty teclas presses nothing.
        const QStringList teclas = QString::fromUtf8(c.teclas).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &t : teclas) {
            // Once a key has closed the wizard with Aceptar or Cancelar, any further key is a
            // mistake in the case.
            ASSERT_EQ(fin, Fin::Sigue) << "the window has closed before " << t.toStdString();
            ASSERT_TRUE(pulsar(*asistente, t, &fin)) << "unknown key " << t.toStdString();
        }
    }
};

// The parametrized test's text function shows each key as "[key]", so messages and grids compare
// without the language file.
QString entre_corchetes(const QString &clave)
{
    return QLatin1Char('[') + clave + QLatin1Char(']');
}

class AsistenteAccionesTest : public ::testing::TestWithParam<Caso>
{
};

TEST_P(AsistenteAccionesTest, keySequence)
{
    const Caso &c = GetParam();
    Recorrido r;
    r.recorrer(c, entre_corchetes);
    // A fatal failure inside recorrer may leave the wizard unbuilt, so nothing below may
    // dereference it.
    if (HasFatalFailure())
        return;
    const TAsistenteAcciones &a = *r.asistente;
    EXPECT_EQ(r.fin, c.fin);
    EXPECT_EQ(a.paso, c.paso);
    EXPECT_EQ(a.en_error, c.en_error);
    EXPECT_EQ(a.mensaje, QString::fromUtf8(c.mensaje));
    EXPECT_EQ(rejilla(a), QString::fromUtf8(c.rejilla));
    EXPECT_EQ(a.minutos, QString::fromUtf8(c.minutos));
    EXPECT_EQ(a.tiempo, QString::fromUtf8(c.tiempo));
    // describir checks what the wizard applied to the stations, not only what it showed.
    EXPECT_EQ(r.sala.describir(), QString::fromUtf8(c.puestos));
    EXPECT_EQ(r.permisos.join(QLatin1Char(',')), QString::fromUtf8(c.permisos));
}

// Each instance is named after the case's nombre, so names must stay unique and, as gtest
// requires, made only of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Casos, AsistenteAccionesTest, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso> &info) {
                             return std::string(info.param.nombre);
                         });

// Every text the wizard shows has a key in both languages of its language file: the table's
// roads, and the first two steps of every action with one station and with two.
TEST(AsistenteAccionesTextos, everyKeyShownIsInBothLanguages)
{
    std::set<QString> claves;
    // Records every key the wizard asks for and returns it unchanged as its text.
    const auto anotar = [&claves](const QString &clave) {
        claves.insert(clave);
        return clave;
    };
    for (const Caso &c : kCasos) {
        SCOPED_TRACE(c.nombre);
        Recorrido r;
        // Every case's road is walked again only to collect its keys; nothing is compared here.
        r.recorrer(c, anotar);
        ASSERT_FALSE(HasFatalFailure());
    }
    for (Modo modo : {Modo::Abrir, Modo::Cerrar, Modo::IncrementarTiempo, Modo::Detener,
                      Modo::Reanudar, Modo::Apagar, Modo::Desactivar, Modo::Activar,
                      Modo::AbrirAdministrador, Modo::CerrarAdministrador}) {
        // Each mode is shown with one station and with two, because some texts differ by count,
        // such as [Confirmar_P] and [Confirmar_Ps].
        for (const QList<int> &seleccion : {QList<int>{3}, QList<int>{3, 7}}) {
            SalaAsistente sala;
            QString error;
            ASSERT_TRUE(sala.preparar(&error)) << error.toStdString();
            // Stations go straight into puestos_accion, skipping elegir, so every mode reaches its
            // first step with the stations as prepared.
            for (int n : seleccion)
                sala.acciones->puestos_accion.append({n, 0, 0});
            // Rights are always granted and the presets are the defaults.
            TAsistenteAcciones a(*sala.acciones, [](int) { return true; }, {}, anotar);
            a.modo = modo;
            a.mostrar_inicio();
            // Intro moves on from the first step, so the texts shown next are collected too.
            a.Teclado_Simb(QStringLiteral("Intro"));
        }
    }
    const IniFile sil(QStringLiteral(MV_RESOURCES_DIR "/language/FrmOpen.sil"));
    ASSERT_TRUE(sil.exists());
    // A floor of 40 keys guards against a walk that collects next to nothing and so passes
    // trivially.
    EXPECT_GE(claves.size(), 40u);
    for (const QString &clave : claves) {
        // Sections "1" and "2" hold the two languages, and each collected key must exist in both.
        EXPECT_TRUE(sil.valueExists(QStringLiteral("1"), clave)) << clave.toStdString();
        EXPECT_TRUE(sil.valueExists(QStringLiteral("2"), clave)) << clave.toStdString();
    }
}

TEST(AsistenteAccionesOpciones, presetIsReadFromTheSettings)
{
    SalaAsistente sala;
    QString error;
    ASSERT_TRUE(sala.preparar(&error)) << error.toStdString();
    // The presets are written to opciones after preparation, and TOpcionesApertura::leer must
    // return them field by field.
    ASSERT_TRUE(sala.datos.db().exec(QStringLiteral(
        "UPDATE opciones SET Apertura_Pre = 1, Apertura_Solo_Pre = 0, Apertura_Modo = 1, "
        "Apertura_Tiempo = 30")));
    const TOpcionesApertura o = TOpcionesApertura::leer(sala.datos);
    EXPECT_TRUE(o.pre);
    EXPECT_FALSE(o.solo_pre);
    EXPECT_EQ(o.modo, 1);
    EXPECT_EQ(o.tiempo, 30);
}

} // namespace
