// Plain literals read best in the tables below.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII

#include "CorreoAvisos.h"

#include "EspacioPrivado.h"
#include "SumideroSmtp.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

QCoreApplication &app()
{
    static int argc = 1;
    static char nombre[] = "test_correo_tls";
    static char *argv[] = {nombre, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

const QString kCertificado = MV_FIXTURES_DIR "/smtp/servidor.pem";
const QString kClave = MV_FIXTURES_DIR "/smtp/servidor.key";

struct Fin
{
    ResultadoEnvio resultado = ResultadoEnvio::Enviado;
    MotivoFallo motivo = MotivoFallo::Otro;
};

// One notice through its worker, waited for.
Fin enviar(TDatosAviso d)
{
    auto *tarea = new TTareaEnvioMail(std::move(d));
    Fin fin;
    QObject::connect(tarea, &TTareaEnvioMail::terminado, tarea,
                     [&fin](ResultadoEnvio r, const QString &, MotivoFallo m, int) { fin = {r, m}; },
                     Qt::DirectConnection);
    tarea->start();
    tarea->wait();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return fin;
}

struct CorreoCifrado : ::testing::Test
{
    void SetUp() override
    {
        app();
        if (!SumideroSmtp::disponible()) {
            if (SumideroSmtp::exigido())
                FAIL() << SumideroSmtp::falta();
            GTEST_SKIP() << SumideroSmtp::falta();
        }
        // Run inside a namespace of its own (to listen on port 465): its loopback comes up first.
        QString motivo;
        if (EspacioPrivado::dentro()) {
            ASSERT_TRUE(EspacioPrivado::preparar(&motivo)) << motivo.toStdString();
        }
    }
};

// The log-in never crosses the network in the clear where the server can encrypt: STARTTLS
// when offered, TLS from the first byte on port 465, and a certificate that cannot be checked
// fails the notice instead of sending it in the clear. A server without STARTTLS still gets
// its notices.
TEST_F(CorreoCifrado, AccesoCifradoCuandoElServidorPuede)
{
    struct Caso {
        const char *nombre;
        QStringList sumidero;
        bool autoridad;   // the test certificate is trusted
        ResultadoEnvio resultado;
        MotivoFallo motivo;
        bool cifrado;
    };
    const std::vector<Caso> casos = {
        {"STARTTLS antes del acceso", {"--auth", "--starttls", kCertificado, kClave}, true,
         ResultadoEnvio::Enviado, MotivoFallo::Ninguno, true},
        {"servidor sin STARTTLS", {"--auth"}, true, ResultadoEnvio::Enviado, MotivoFallo::Ninguno, false},
        {"certificado no reconocido", {"--auth", "--starttls", kCertificado, kClave}, false,
         ResultadoEnvio::Fallo, MotivoFallo::CertificadoNoConfiado, false},
        {"puerto 465", {"--auth", "--tls", kCertificado, kClave, "--port", "465"}, true,
         ResultadoEnvio::Enviado, MotivoFallo::Ninguno, true},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        if (caso.sumidero.contains("465") && !EspacioPrivado::dentro()) {
            QString motivo;
            EspacioPrivado::preparar(&motivo);
            if (qEnvironmentVariableIsSet("CI"))
                ADD_FAILURE() << motivo.toStdString();
            continue;
        }
        SumideroSmtp sumidero(caso.sumidero);
        ASSERT_GT(sumidero.puerto(), 0);
        TDatosAviso d;
        d.servidor = "127.0.0.1";
        d.puerto = sumidero.puerto();
        d.usuario = "usuario";
        d.clave = "secreto";
        d.autenticacion = 1;
        d.direccion_remitente = "sala@x.org";
        d.remitente = "Sala";
        d.asunto = "Prueba";
        d.destinatarios = {"a@x.org"};
        d.destinatarios_copia = {" "};
        d.cuerpo = {"<P>Menhirvista</P>"};
        if (caso.autoridad)
            d.autoridades = kCertificado;
        const Fin fin = enviar(d);
        EXPECT_EQ(fin.resultado, caso.resultado);
        EXPECT_EQ(fin.motivo, caso.motivo);
        const QList<QJsonObject> m = sumidero.mensajes(caso.resultado == ResultadoEnvio::Enviado ? 1 : 0, 0);
        if (caso.resultado != ResultadoEnvio::Enviado) {
            EXPECT_TRUE(m.isEmpty());
            continue;
        }
        ASSERT_EQ(m.size(), 1);
        EXPECT_EQ(m[0]["auth"].toString(), "usuario");
        EXPECT_EQ(m[0]["tls"].toBool(), caso.cifrado);
    }
}

} // namespace
