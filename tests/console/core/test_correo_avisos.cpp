// Plain literals read best in the tables below.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII

#include "CorreoAvisos.h"

#include "ConnectedDatabase.h"
#include "IniFile.h"
#include "Paths.h"
#include "QtPrinters.h"
#include "SumideroSmtp.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds one QCoreApplication the first time it is called and keeps it for the whole process. argc
// and argv are static as well because the application must not outlive them. The fixtures call it
// in SetUp before any signal spy or socket needs an event loop.
QCoreApplication &app()
{
    static int argc = 1;
    static char nombre[] = "test_correo_avisos";
    static char *argv[] = {nombre, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

QString texto(const QString &clave)
{
    const QString marca = QLatin1Char('[') + clave + QLatin1Char(']');
    if (clave == "aviso_fallido")
        return marca + " %1: %2";
    if (clave == "motivo_conexion" || clave == "motivo_respuesta")
        return marca + " %1";
    return marca;
}

// Joins the lines with newlines into a std::string, so a failing EXPECT_EQ prints both tables line
// by line.
std::string lineas(const QStringList &l)
{
    return l.join('\n').toStdString();
}

// Header value of name in a raw message (first match, folded lines joined).
QString cabecera(const QString &mensaje, const QString &nombre)
{
    // The headers end at the first empty line, so the loop stops there and never matches text in
    // the body.
    const QStringList lineas = mensaje.split("\r\n");
    for (qsizetype i = 0; i < lineas.size() && !lineas.at(i).isEmpty(); ++i) {
        if (lineas.at(i).startsWith(nombre + ": ", Qt::CaseInsensitive)) {
            QString v = lineas.at(i).mid(nombre.size() + 2);
            // Folded continuation lines start with a space. They are appended with their CRLF
            // kept, so decodificar_asunto can split on "\r\n ".
            while (i + 1 < lineas.size() && lineas.at(i + 1).startsWith(' '))
                v += "\r\n" + lineas.at(++i);
            return v;
        }
    }
    return {};
}

// Keeps only pieces of the form =?UTF-8?B?...?=. Each piece is trimmed, the base64 between the
// 10-character prefix and the 2-character suffix is decoded, and the results are concatenated. Any
// other piece is dropped, so a plain-text header decodes to an empty string.
QString decodificar_asunto(const QString &v)
{
    QString res;
    for (QString trozo : v.split("\r\n ")) {
        trozo = trozo.trimmed();
        if (trozo.startsWith("=?UTF-8?B?") && trozo.endsWith("?="))
            res += QString::fromUtf8(QByteArray::fromBase64(trozo.mid(10, trozo.size() - 12).toLatin1()));
    }
    return res;
}

QString cuerpo_qp(const QString &mensaje)
{
    // The body starts after the first CRLF CRLF, and the +4 skips that separator.
    const QByteArray qp = mensaje.mid(mensaje.indexOf("\r\n\r\n") + 4).toUtf8();
    QByteArray res;
    for (qsizetype i = 0; i < qp.size(); ++i) {
        // "=" followed by CRLF is a soft line break and adds nothing to the output.
        if (qp.at(i) == '=' && qp.mid(i + 1, 2) == "\r\n") {
            i += 2;
        } else if (qp.at(i) == '=') {
            // Any other "=XX" is a hex byte; "=C3=B1" gives two bytes. The bytes are collected
            // first and decoded as UTF-8 only at the end, so a character spread over several
            // escapes comes out whole.
            res += char(qp.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            res += qp.at(i);
        }
    }
    return QString::fromUtf8(res);
}

// The same header list goes to the code under test and into tabla_esperada, so both tables share
// their first row.
const QStringList kCabeceras = {"Puesto", "Conexión", "Estado", "Cuenta", "Tiempo"};

// Three stations: the first is idle, the second is in use by "ana" for 300000 and shows as 0:05:00
// (five minutes), and the third has its flag set, which gives [Desactivado] and blank later cells.
QList<TFilaAviso> sala()
{
    return {{1, 0, false, {}, 0}, {2, 2, false, "ana", 300000}, {3, 3, true, {}, 0}};
}

// The exact lines the table must produce. f and g differ only by the space before ">", and g is
// used for the state and account columns; the line-by-line comparison depends on that space.
QStringList tabla_esperada()
{
    const QString f = "<FONT color=black face=verdana size=-10>";
    const QString g = "<FONT color=black face=verdana size=-10 >";
    QStringList l = {"<FONT face=verdana size=-10>",
                     "<TABLE cols=5 border=0 cellspacing=0 width=75% bgcolor=silver>", "<TR >"};
    for (const QString &c : kCabeceras)
        l << "<TD>" << "<B><FONT face=verdana size=-10>" << c << "</FONT></B>" << "</TD>";
    l << "</TR>";
    l << "<TR>" << "<TD>" << f << "1" << "</FONT>" << "</TD>"
      << "<TD>" << f << "[SiLinea]" << "</FONT>" << "</TD>"
      << "<TD>" << g << "[Libre]" << "</FONT>" << "</TD>"
      << "<TD>" << g << "" << "</FONT>" << "</TD>"
      << "<TD>" << f << "" << "</FONT>" << "</TD>" << "</TR>";
    l << "<TR>" << "<TD>" << f << "2" << "</FONT>" << "</TD>"
      << "<TD>" << f << "[SiLinea]" << "</FONT>" << "</TD>"
      << "<TD>" << g << "[EnUso]" << "</FONT>" << "</TD>"
      << "<TD>" << g << "ana" << "</FONT>" << "</TD>"
      << "<TD>" << f << "0:05:00" << "</FONT>" << "</TD>" << "</TR>";
    l << "<TR>" << "<TD>" << f << "3" << "</FONT>" << "</TD>"
      << "<TD>" << f << "[Desactivado]" << "</FONT>" << "</TD>"
      << "<TD>" << g << "" << "</FONT>" << "</TD>"
      << "<TD>" << g << "" << "</FONT>" << "</TD>"
      << "<TD>" << f << "" << "</FONT>" << "</TD>" << "</TR>";
    l << "</TABLE>";
    return l;
}

TEST(TablaEstado, LineasExactasYCeldasEscapadas)
{
    // The whole table is compared line by line, so any change to the markup or the order fails
    // here.
    EXPECT_EQ(lineas(CorreoAvisos::tabla_estado_puestos(kCabeceras, sala(), texto)), lineas(tabla_esperada()));

    // An anonymous use shows "Anonimo"; a login with markup is escaped.
    const QStringList l = CorreoAvisos::tabla_estado_puestos(
        kCabeceras, {{4, 1, false, {}, 1000}, {5, 5, false, "<b>x&y", 0}}, texto);
    // Station 4 is in use with an empty login, so its account cell reads [Anonimo].
    EXPECT_TRUE(l.contains("[Anonimo]"));
    // The login "<b>x&y" must come out with <, > and & as entities, and never raw.
    EXPECT_TRUE(l.contains("&lt;b&gt;x&amp;y"));
    EXPECT_FALSE(l.contains("<b>x&y"));
}

TEST(Direcciones, SeparadasPorComaOPuntoYComa)
{
    // Addresses are split on both comma and semicolon and trimmed. Blank entries such as " " and
    // the empty piece after a trailing ";" are dropped.
    EXPECT_EQ(CorreoAvisos::direcciones({"a@x, b@x;c@x", " ", "d@x;"}), QStringList({"a@x", "b@x", "c@x", "d@x"}));
}

struct Avisos : ::testing::Test
{
    ConnectedDatabase bd;
    // Created only in SetUp, after the SMTP sink is known to be available.
    std::unique_ptr<TAvisosCorreo> avisos;

    void SetUp() override
    {
        app();
        // With no sink the test is skipped, unless the sink is required, in which case the test
        // fails.
        if (!SumideroSmtp::disponible()) {
            if (SumideroSmtp::exigido())
                FAIL() << SumideroSmtp::falta();
            GTEST_SKIP() << SumideroSmtp::falta();
        }
        // Built with texto, so every message text is a bracketed key.
        avisos = std::make_unique<TAvisosCorreo>(bd.datos, texto);
        // A fixed operator, headers and rows make the subject end with "Marta" and the body equal
        // tabla_esperada.
        avisos->operador = [] { return QStringLiteral("Marta"); };
        avisos->cabeceras = [] { return kCabeceras; };
        avisos->filas = [] { return sala(); };
    }
    // Points webconfig at the loopback sink and turns on inicio, fin, cada and estado with
    // frecuencia 5, which enables every automatic notice. The default sender name "Sala Ñ" forces
    // an encoded From header.
    void servidor(int puerto, const char *to1 = "sala@x.org; jefa@x.org", const char *to2 = "copia@x.org",
                  const char *de = "Sala Ñ")
    {
        ASSERT_TRUE(bd.sql("UPDATE webconfig SET smtp = '127.0.0.1', port = ?, de = ?, to1 = ?, to2 = ?, "
                           "inicio = 1, fin = 1, cada = 1, estado = 1, frecuencia = 5",
                           {QString::number(puerto), de, to1, to2}));
    }
    // Writes the flag and the credentials to the setup ini. The sink reports the user it saw as
    // "auth".
    void autentificacion(bool si)
    {
        IniFile setup(Paths::setupIni(), IniFile::Access::OwnerOnly);
        setup.writeBool("SMTP", "autentificacion", si);
        setup.writeString("SMTP", "user", "usuario");
        setup.writeString("SMTP", "pass", "secreto");
    }
};

// The periodic notice with the station table, as the sink receives it.
TEST_F(Avisos, AvisoDeEstadoCompleto)
{
    SumideroSmtp sumidero;
    ASSERT_GT(sumidero.puerto(), 0);
    servidor(sumidero.puerto());
    // A fixed clock at 09:07:05 makes the subject start with "09:07:05".
    ManualClock reloj(QDateTime(QDate(2026, 3, 2), QTime(9, 7, 5)));
    Clock::set(&reloj);
    avisos->TimerMailTimer();
    // The real clock is restored before the checks, so later tests do not see the fixed time.
    Clock::set(nullptr);
    const QList<QJsonObject> m = sumidero.mensajes(1);
    ASSERT_EQ(m.size(), 1);
    // The envelope sender is the first address in to1.
    EXPECT_EQ(m[0]["mail_from"].toString(), "sala@x.org");
    // The envelope recipients are the to1 list followed by the to2 list.
    EXPECT_EQ(m[0]["rcpt_tos"].toVariant().toStringList(), QStringList({"sala@x.org", "jefa@x.org", "copia@x.org"}));
    EXPECT_TRUE(m[0]["auth"].isNull());
    const QString datos = m[0]["data"].toString();
    // The display name before " <" is encoded and decodes back to "Sala Ñ".
    EXPECT_EQ(decodificar_asunto(cabecera(datos, "From").section(" <", 0, 0)), "Sala Ñ");
    EXPECT_TRUE(cabecera(datos, "From").endsWith(" <sala@x.org>"));
    EXPECT_EQ(cabecera(datos, "To"), "sala@x.org, jefa@x.org");
    EXPECT_EQ(cabecera(datos, "Cc"), "copia@x.org");
    // Time, notice text, operator label and name, each pair separated by two spaces.
    EXPECT_EQ(decodificar_asunto(cabecera(datos, "Subject")), "09:07:05  [str_13]  [operador]  Marta");
    EXPECT_EQ(cabecera(datos, "Content-Type"), "text/html; charset=UTF-8");
    EXPECT_EQ(cabecera(datos, "Content-Transfer-Encoding"), "quoted-printable");
    EXPECT_FALSE(cabecera(datos, "Date").isEmpty());
    EXPECT_FALSE(cabecera(datos, "Message-ID").isEmpty());
    // The body is the table plus the footer, with every line ended by CRLF, including the last
    // one.
    EXPECT_EQ(cuerpo_qp(datos).toStdString(), QString((tabla_esperada() << CorreoAvisos::pie()).join("\r\n") + "\r\n").toStdString());
}

// AUTH LOGIN only with autentificacion 1; no Cc for a blank to2.
TEST_F(Avisos, AutenticacionSoloConUno)
{
    SumideroSmtp sumidero({"--auth"});
    ASSERT_GT(sumidero.puerto(), 0);
    // A blank to2 must give no Cc header and no extra recipient.
    servidor(sumidero.puerto(), "a@x.org", " ");
    for (const bool si : {false, true}) {
        autentificacion(si);
        ASSERT_TRUE(avisos->enviar_correo(TipoAviso::Inicio));
        // The sink keeps earlier messages, so the second round expects two and checks the last
        // one.
        const QList<QJsonObject> m = sumidero.mensajes(si ? 2 : 1);
        ASSERT_EQ(m.size(), si ? 2 : 1);
        if (si)
            EXPECT_EQ(m.last()["auth"].toString(), "usuario");
        else
            EXPECT_TRUE(m.last()["auth"].isNull());
        EXPECT_EQ(cabecera(m.last()["data"].toString(), "Cc"), "");
        EXPECT_EQ(m.last()["rcpt_tos"].toVariant().toStringList(), QStringList({"a@x.org"}));
    }
}

// The test notice: its result comes back queued; the fields are the typed ones.
TEST_F(Avisos, ResultadoDeLaPrueba)
{
    struct Caso {
        const char *nombre;
        QStringList sumidero;   // empty: nothing listening
        QString puerto;         // empty: the sink's
        QString de;
        ResultadoEnvio esperado;
        QString motivo;
    };
    // Takes a free port and closes it again, so nothing is listening there.
    QTcpServer libre;
    ASSERT_TRUE(libre.listen(QHostAddress::LocalHost));
    const QString cerrado = QString::number(libre.serverPort());
    libre.close();
    const std::vector<Caso> casos = {
        {"aceptado", {""}, {}, "Sala", ResultadoEnvio::Enviado, ""},
        {"nada escucha", {}, cerrado, "Sala", ResultadoEnvio::SinConexion, ""},   // the window says it
        {"puerto no numérico", {}, "25a", "Sala", ResultadoEnvio::SinConexion, "[motivo_puerto]"},
        {"RCPT rechazado", {"--refuse-rcpt"}, {}, "Sala", ResultadoEnvio::Fallo, "[motivo_respuesta] 550"},
        {"salto de línea en la cabecera", {""}, {}, "Sala\r\nBcc: otro@x.org", ResultadoEnvio::Fallo,
         "[motivo_cabecera]"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        std::unique_ptr<SumideroSmtp> s;
        if (!caso.sumidero.isEmpty())
            s = std::make_unique<SumideroSmtp>(caso.sumidero.first().isEmpty() ? QStringList() : caso.sumidero);
        // The spy is attached before sending because the result arrives queued, as a signal.
        QSignalSpy fin(avisos.get(), &TAvisosCorreo::prueba_terminada);
        TAvisosCorreo::Campos c{caso.de, "a@x.org", " ", "127.0.0.1",
                                caso.puerto.isEmpty() ? QString::number(s->puerto()) : caso.puerto};
        avisos->enviar_correo(TipoAviso::Prueba, c);
        ASSERT_TRUE(fin.wait(30000));
        // The signal carries the result, the first recipient and the reason text, in that order.
        EXPECT_EQ(fin.first().at(0).value<ResultadoEnvio>(), caso.esperado);
        EXPECT_EQ(fin.first().at(1).toString(), "a@x.org");
        EXPECT_EQ(fin.first().at(2).toString(), caso.motivo);
        // A failed case must leave the sink empty; any message it holds is reported with its JSON.
        if (caso.esperado != ResultadoEnvio::Enviado && s) {
            for (const QJsonObject &m : s->mensajes(0, 0))
                ADD_FAILURE() << QJsonDocument(m).toJson().toStdString();
        }
    }
}

// Automatic notices with a blank server are not sent and count as done; a frequency of 0 or
// less gives no periodic notice.
TEST_F(Avisos, SinServidorYFrecuencia)
{
    // A blank server disables the automatic notices, so enviar_correo returns false and cerrar has
    // nothing to wait for.
    ASSERT_TRUE(bd.sql("UPDATE webconfig SET smtp = ' ', port = '25', to1 = 'a@x', fin = 1, frecuencia = 0"));
    EXPECT_FALSE(avisos->enviar_correo(TipoAviso::Inicio));
    EXPECT_EQ(avisos->cerrar(), 0);
    EXPECT_EQ(avisos->periodo_ms(), 0);
    ASSERT_TRUE(bd.sql("UPDATE webconfig SET frecuencia = -5"));
    EXPECT_EQ(avisos->periodo_ms(), 0);
    ASSERT_TRUE(bd.sql("UPDATE webconfig SET frecuencia = 60000"));
    // frecuencia is multiplied by 60000: 60000 × 60000 = 3,600,000,000, which is larger than an
    // int can hold, hence the qint64 product.
    EXPECT_EQ(avisos->periodo_ms(), qint64(60000) * 60000);
}

// The mail timer sends the periodic notice only with cada and estado both set.
TEST_F(Avisos, TemporizadorConCadaYEstado)
{
    SumideroSmtp sumidero;
    ASSERT_GT(sumidero.puerto(), 0);
    servidor(sumidero.puerto());
    QString operador;
    // Captured by reference, so each timer call carries its case name in the subject.
    avisos->operador = [&operador] { return operador; };
    struct Caso {
        int cada, estado;
        const char *operador;
    };
    // None of these three cases has both cada and estado set, so none of them may send.
    for (const Caso &c : {Caso{1, 0, "sin estado"}, Caso{0, 1, "sin cada"}, Caso{0, 0, "ninguno"}}) {
        ASSERT_TRUE(bd.sql("UPDATE webconfig SET cada = ?, estado = ?", {c.cada, c.estado}));
        operador = c.operador;
        avisos->TimerMailTimer();
    }
    // Both set: this notice, and only this one, arrives.
    ASSERT_TRUE(bd.sql("UPDATE webconfig SET cada = 1, estado = 1"));
    operador = "los dos";
    avisos->TimerMailTimer();
    const QList<QJsonObject> m = sumidero.mensajes(1);
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(decodificar_asunto(cabecera(m[0]["data"].toString(), "Subject")).endsWith("  los dos"));
    // Asking for two messages still yields one, which shows that the three earlier timer calls
    // sent nothing.
    EXPECT_EQ(sumidero.mensajes(2, 1000).size(), 1);
}

// An automatic notice that fails is told once, naming the notice and why, until a notice is
// sent; the test notice tells only its own window.
TEST_F(Avisos, FalloDichoUnaVezHastaQueUnoSeEnvia)
{
    QTcpServer libre;
    ASSERT_TRUE(libre.listen(QHostAddress::LocalHost));
    const int cerrado = libre.serverPort();
    libre.close();
    SumideroSmtp sumidero;
    ASSERT_GT(sumidero.puerto(), 0);
    QSignalSpy fallidos(avisos.get(), &TAvisosCorreo::aviso_fallido);
    QSignalSpy enviados(avisos.get(), &TAvisosCorreo::aviso_enviado);
    QSignalSpy terminados(avisos.get(), &TAvisosCorreo::aviso_terminado);
    // Waits until n notices have finished or a 30-second wait runs out, then requires exactly n,
    // so an extra completion also fails.
    auto esperar = [&terminados](int n) {
        while (terminados.size() < n && terminados.wait(30000)) {
        }
        return terminados.size() == n;
    };
    servidor(cerrado);
    // A failed test notice reports only through its own signal and never through aviso_fallido.
    avisos->enviar_correo(TipoAviso::Prueba, {"Sala", "a@x.org", " ", "127.0.0.1", QString::number(cerrado)});
    ASSERT_TRUE(esperar(1));
    EXPECT_EQ(fallidos.size(), 0);
    // The automatic notice is accepted and queued, and it fails on the closed port. [str_11] names
    // the start notice.
    ASSERT_TRUE(avisos->enviar_correo(TipoAviso::Inicio));
    ASSERT_TRUE(esperar(2));
    ASSERT_EQ(fallidos.size(), 1);
    EXPECT_EQ(fallidos[0][0].toString(), "[aviso_fallido] [str_11]: [motivo_conexion] 127.0.0.1");
    // A second failure in a row is not reported again.
    ASSERT_TRUE(avisos->enviar_correo(TipoAviso::Estado));
    ASSERT_TRUE(esperar(3));
    EXPECT_EQ(fallidos.size(), 1);
    EXPECT_EQ(enviados.size(), 0);

    servidor(sumidero.puerto());
    // A successful send ends the quiet period, so the next failure is reported.
    ASSERT_TRUE(avisos->enviar_correo(TipoAviso::Estado));
    ASSERT_TRUE(esperar(4));
    EXPECT_EQ(enviados.size(), 1);
    // Told again after that; a port that is no number, too.
    ASSERT_TRUE(bd.sql("UPDATE webconfig SET port = '25a'"));
    // A non-numeric port is refused at once (false), yet the notice still completes and the
    // failure is reported with [motivo_puerto].
    EXPECT_FALSE(avisos->enviar_correo(TipoAviso::CambioOperador));
    ASSERT_TRUE(esperar(5));
    ASSERT_EQ(fallidos.size(), 2);
    EXPECT_EQ(fallidos[1][0].toString(), "[aviso_fallido] [str_14]: [motivo_puerto]");
    EXPECT_EQ(enviados.size(), 1);
}

// The shut-down wait ends with the end notice's own completion only.
TEST_F(Avisos, EsperaDelAvisoDeFin)
{
    {
        SumideroSmtp sumidero;
        servidor(sumidero.puerto());
        // cerrar sends the end notice and waits for it; with the sink answering it returns less
        // than 31.
        EXPECT_LT(avisos->cerrar(), 31);
        ASSERT_EQ(sumidero.mensajes(1).size(), 1);
        EXPECT_EQ(decodificar_asunto(cabecera(sumidero.mensajes(1)[0]["data"].toString(), "Subject")).section("  ", 1),
                  "[str_12]  [operador]  Marta");
    }
    {
        QTcpServer libre;
        ASSERT_TRUE(libre.listen(QHostAddress::LocalHost));
        const int puerto = libre.serverPort();
        libre.close();
        servidor(puerto);
        // With nothing listening, cerrar returns 31, the value it gives when the end notice has
        // not completed.
        EXPECT_EQ(avisos->cerrar(), 31);
    }
    {
        QTemporaryDir dir;
        const QString retener = dir.filePath("retener");
        QFile(retener).open(QIODevice::WriteOnly);
        // The sink holds any message containing [str_12], the end notice, for as long as the file
        // exists.
        SumideroSmtp sumidero({"--hold", retener, "[str_12]"});
        servidor(sumidero.puerto());
        // The periodic notice goes out while the end notice is held back.
        avisos->espera().limpiar();
        ASSERT_TRUE(avisos->enviar_correo(TipoAviso::Fin));
        ASSERT_TRUE(avisos->enviar_correo(TipoAviso::Estado));
        ASSERT_EQ(sumidero.mensajes(1).size(), 1);
        // The periodic notice finished but the end notice did not, so the wait runs to its limit
        // of 5.
        EXPECT_EQ(avisos->espera().esperar(5, 100), 5);
        EXPECT_FALSE(avisos->espera().hecho());
        QFile::remove(retener);
        // Removing the file releases the end notice, and the wait now returns before its limit of
        // 100.
        EXPECT_LT(avisos->espera().esperar(100, 100), 100);
        EXPECT_EQ(sumidero.mensajes(2).size(), 2);
    }
}

} // namespace
