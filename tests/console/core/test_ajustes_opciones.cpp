// Plain literals read best in the tables below.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII
#include "AjustesOpciones.h"

#include "ConnectedDatabase.h"
#include "IniFile.h"
#include "LanguageFile.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct Ajustes : ::testing::Test
{
    ConnectedDatabase bd;
    TAjustesOpciones ajustes{bd.datos};

    void SetUp() override
    {
        ActiveLanguage::instance().set(1);
        ASSERT_TRUE(bd.sql("UPDATE opciones SET alarmaprepago = 60, ping = 5, contador = 7, inf = 1, "
                           "Apertura_Modo = 1, Apertura_Tiempo = 30, cmb_1 = 0, cmb_1_val = 4, "
                           "pass_ini = '          ', impresoratick = 'NoPrinter', Activar_Monitor = 0, op2_1 = 0"));
        ASSERT_TRUE(bd.sql("UPDATE webconfig SET smtp = 'mail', port = '25', de = 'Sala', to1 = 'a@b', "
                           "to2 = ' ', frecuencia = 7"));
        ASSERT_EQ(bd.valor("SELECT COUNT(*) FROM opciones").toInt(), 1);
        ASSERT_EQ(bd.valor("SELECT COUNT(*) FROM webconfig").toInt(), 1);
    }
    QVariant opc(const char *col) { return bd.datos.opcion(QString::fromLatin1(col)); }
    QVariant web(const char *col) { return bd.datos.webconfig(QString::fromLatin1(col)); }
};

// Each entry writes its own columns and keys; a column of another entry changed meanwhile in
// the database survives, and so does one the dialog never edits.
TEST_F(Ajustes, CadaEntradaEscribeSusColumnasYClaves)
{
    struct Caso {
        const char *nombre;
        EntradaOpciones entrada;
        std::function<void(TCopiaOpciones &)> editar;
        std::function<void(Ajustes &)> comprobar;
    };
    const std::vector<Caso> casos = {
        {"generales", EntradaOpciones::Generales,
         [](TCopiaOpciones &c) {
             c.opciones["alarmaprepago"] = 120;
             c.opciones["ping"] = 10;
             c.opciones["Apertura_Modo"] = 0;
             c.opciones["Apertura_Tiempo"] = 45;
             c.opciones["Activar_Monitor"] = 1;   // not this entry's column
             c.iconos[3] = QStringLiteral("iconos.ico,12");
             c.alto_fila = 30;
             c.fuente = QStringLiteral("Sans Nueva");
             c.tamano = 12;
         },
         [](Ajustes &t) {
             EXPECT_EQ(t.opc("alarmaprepago").toInt(), 120);
             EXPECT_EQ(t.opc("ping").toInt(), 10);
             EXPECT_EQ(t.opc("Apertura_Tiempo").toInt(), 0);   // mode 0 forces it
             EXPECT_EQ(t.opc("Activar_Monitor").toInt(), 0);
             const IniFile config(Paths::configIni());
             EXPECT_EQ(config.readString("JvContenidoStringGrid", "Icon3"), "iconos.ico,12");
             EXPECT_EQ(config.readString("JvContenidoStringGrid", "Icon0"), ",");
             EXPECT_FALSE(config.valueExists("JvContenidoStringGrid", "Icon8"));
             EXPECT_EQ(config.readInteger("JvContenidoStringGrid", "RowHeight"), 30);
             EXPECT_EQ(config.readString("Color", "Font"), "Sans Nueva");
             EXPECT_EQ(config.readInteger("Color", "Size"), 12);
             EXPECT_EQ(config.readInteger("SiLang", "Language"), 1);
         }},
        {"cuentas con marcadores", EntradaOpciones::Cuentas,
         [](TCopiaOpciones &c) {
             c.opciones["pass_ini"] = QString();
             c.opciones["cmb_1"] = 2;
             c.opciones["cmb_1_val"] = 8;
             c.opciones["ini_time"] = TAjustesOpciones::valor_por_fila({"B1"}, 0);
             c.opciones["ini_copias"] = TAjustesOpciones::valor_por_fila({"C1"}, 2);
             c.opciones["ini_esquema"] = TAjustesOpciones::valor_por_fila({"Mañana", "Tarde"}, 2);
             c.opciones["ini_level"] = 3;
             c.opciones["ping"] = 60;   // not this entry's column
         },
         [](Ajustes &t) {
             EXPECT_EQ(t.opc("pass_ini").toString(), QString(10, ' '));
             EXPECT_EQ(t.opc("cmb_1_val").toInt(), 8);
             EXPECT_EQ(t.opc("ini_time").toString(), "     ");
             EXPECT_EQ(t.opc("ini_copias").toString(), "     ");
             EXPECT_EQ(t.opc("ini_esquema").toString(), "Tarde");
             EXPECT_EQ(t.opc("ini_level").toInt(), 3);
             EXPECT_NE(t.opc("ping").toInt(), 60);
         }},
        {"tickets", EntradaOpciones::Tickets,
         [](TCopiaOpciones &c) {
             c.opciones["impresoratick"] = QString();
             c.opciones["TXTCUENTA_INI"] = QStringLiteral("<b>Cabecera</b>");
             c.codigos[0] = QStringLiteral("27");
             c.codigos[14] = QStringLiteral("255");
             c.codigos[20] = QStringLiteral("9");   // 16 to 25 are always written empty
         },
         [](Ajustes &t) {
             EXPECT_EQ(t.opc("impresoratick").toString(), "NoPrinter");
             EXPECT_EQ(t.opc("TXTCUENTA_INI").toString(), "<b>Cabecera</b>");
             const IniFile impresora(Paths::printerIni());
             EXPECT_EQ(impresora.keyNames("ASCIICodes").size(), 25);
             EXPECT_EQ(impresora.readString("ASCIICodes", "Edit1"), "27");
             EXPECT_EQ(impresora.readString("ASCIICodes", "Edit15"), "255");
             EXPECT_EQ(impresora.readString("ASCIICodes", "Edit21"), "");
         }},
        {"correo", EntradaOpciones::Correo,
         [](TCopiaOpciones &c) {
             c.webconfig["port"] = QString();
             c.webconfig["to2"] = QString();
             c.webconfig["cada"] = 1;
             c.autentificacion = true;
             c.opciones["alarmaprepago"] = 1;   // the mail entry posts no opciones column
         },
         [](Ajustes &t) {
             EXPECT_EQ(t.web("frecuencia").toInt(), 5);   // 7 is no item
             EXPECT_EQ(t.web("port").toString(), " ");
             EXPECT_EQ(t.web("to2").toString(), " ");
             EXPECT_EQ(t.web("smtp").toString(), "mail");
             EXPECT_EQ(t.web("cada").toInt(), 1);
             EXPECT_NE(t.opc("alarmaprepago").toInt(), 1);
             EXPECT_TRUE(IniFile(Paths::setupIni()).readBool("SMTP", "autentificacion"));
             EXPECT_EQ(QFile::permissions(Paths::setupIni()) & (QFile::ReadGroup | QFile::ReadOther), 0);
         }},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TCopiaOpciones copia = ajustes.cargar();
        EXPECT_EQ(copia.webconfig.value("frecuencia").toInt(), 7);
        caso.editar(copia);
        // Written meanwhile by the accounts and the journal.
        ASSERT_TRUE(bd.sql("UPDATE opciones SET contador = contador + 1, inf = 0"));
        const int contador = opc("contador").toInt();
        EXPECT_EQ(ajustes.guardar(caso.entrada, copia, {}), QString());
        caso.comprobar(*this);
        EXPECT_EQ(opc("contador").toInt(), contador);
        EXPECT_EQ(opc("inf").toInt(), 0);
        // Only the mail entry writes autentificacion.
        if (caso.entrada != EntradaOpciones::Correo) {
            EXPECT_FALSE(IniFile(Paths::setupIni()).valueExists("SMTP", "autentificacion"));
        }
    }
}

// A save that is refused for a missing choice changes nothing: no language, no files, no row.
TEST_F(Ajustes, SinSeleccionNadaSeAplica)
{
    struct Caso {
        const char *nombre;
        EntradaOpciones entrada;
        std::function<void(TCopiaOpciones &)> quitar;
    };
    const std::vector<Caso> casos = {
        {"sin alto", EntradaOpciones::Generales, [](TCopiaOpciones &c) { c.alto_fila.reset(); }},
        {"sin tamaño", EntradaOpciones::Generales, [](TCopiaOpciones &c) { c.tamano.reset(); }},
        {"sin dígitos", EntradaOpciones::Cuentas, [](TCopiaOpciones &c) { c.opciones["cmb_1"] = QVariant(); }},
        {"código de corte sobre 255", EntradaOpciones::Tickets,
         [](TCopiaOpciones &c) { c.codigos[2] = QStringLiteral("999"); }},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TCopiaOpciones copia = ajustes.cargar();
        copia.idioma = 2;
        copia.opciones["alarmaprepago"] = 999;
        copia.opciones["op2_1"] = 1;
        copia.opciones["impresoratick"] = QStringLiteral("Otra");
        caso.quitar(copia);
        int idioma = 0, ping = 0;
        TEfectosOpciones efectos;
        efectos.cambiar_idioma = [&](int i) { idioma = i; };
        efectos.intervalo_ping = [&](int ms) { ping = ms; };
        EXPECT_FALSE(ajustes.guardar(caso.entrada, copia, efectos).isEmpty());
        EXPECT_EQ(idioma, 0);
        EXPECT_EQ(ping, 0);
        EXPECT_FALSE(QFile::exists(Paths::configIni()) &&
                     IniFile(Paths::configIni()).valueExists("JvContenidoStringGrid", "RowHeight"));
        EXPECT_FALSE(QFile::exists(Paths::printerIni()));
        EXPECT_EQ(opc("alarmaprepago").toInt(), 60);
        EXPECT_EQ(opc("op2_1").toInt(), 0);
        EXPECT_EQ(opc("impresoratick").toString(), "NoPrinter");
    }
}

// Entry 0 applies language, ping and font; entry 7 reloads the monitor on a change or a
// pending list change, once.
TEST_F(Ajustes, EfectosDeGuardar)
{
    int idioma = 0, ping = 0, recargas = 0;
    QString fuente;
    int tamano = 0;
    TEfectosOpciones efectos;
    efectos.cambiar_idioma = [&](int i) { idioma = i; };
    efectos.intervalo_ping = [&](int ms) { ping = ms; };
    efectos.aplicar_fuente = [&](const QString &f, int t) { fuente = f; tamano = t; };
    efectos.recargar_monitor = [&] { ++recargas; };

    TCopiaOpciones copia = ajustes.cargar();
    copia.idioma = 2;
    copia.opciones["ping"] = 15;
    copia.fuente = QStringLiteral("Tahoma");
    copia.tamano = 9;
    ASSERT_EQ(ajustes.guardar(EntradaOpciones::Generales, copia, efectos), QString());
    EXPECT_EQ(idioma, 2);
    EXPECT_EQ(ping, 15000);
    EXPECT_EQ(fuente, "Tahoma");
    EXPECT_EQ(tamano, 9);
    EXPECT_EQ(IniFile(Paths::configIni()).readInteger("SiLang", "Language"), 2);

    copia = ajustes.cargar();
    ASSERT_EQ(ajustes.guardar(EntradaOpciones::Monitor, copia, efectos), QString());
    EXPECT_EQ(recargas, 0);
    ajustes.recargar_monitor = true;   // a printer of the list changed
    ASSERT_EQ(ajustes.guardar(EntradaOpciones::Monitor, copia, efectos), QString());
    EXPECT_EQ(recargas, 1);
    EXPECT_FALSE(ajustes.recargar_monitor);
    copia.opciones["Activar_Monitor"] = 1;
    ASSERT_EQ(ajustes.guardar(EntradaOpciones::Monitor, copia, efectos), QString());
    EXPECT_EQ(recargas, 2);
    EXPECT_EQ(opc("Activar_Monitor").toInt(), 1);
    ActiveLanguage::instance().set(1);
}

// A printer.ini left read-only is written.
TEST_F(Ajustes, PrinterIniDeSoloLectura)
{
    {
        IniFile(Paths::printerIni()).writeString("ASCIICodes", "Edit1", "1");
    }
    QFile::setPermissions(Paths::printerIni(), QFile::ReadOwner);
    TCopiaOpciones copia = ajustes.cargar();
    EXPECT_EQ(copia.codigos.at(0), "1");
    copia.codigos[0] = QStringLiteral("29");
    ASSERT_EQ(ajustes.guardar(EntradaOpciones::Tickets, copia, {}), QString());
    EXPECT_EQ(IniFile(Paths::printerIni()).readString("ASCIICodes", "Edit1"), "29");
}

// A page's row and its INI file are stored together or not at all: a file that cannot be
// written (here a folder in its place, which not even root can replace) leaves the row as it
// was, names the file and applies nothing; a refused row leaves the file as it was. A save
// that failed after adding a missing row leaves no trace of it, and the next save adds it.
TEST_F(Ajustes, FilaYFicheroJuntosONada)
{
    struct Caso {
        const char *nombre;
        EntradaOpciones entrada;
        QString fichero;
        const char *columna;
    };
    const std::vector<Caso> casos = {
        {"generales", EntradaOpciones::Generales, Paths::configIni(), "alarmaprepago"},
        {"tickets", EntradaOpciones::Tickets, Paths::printerIni(), "impresoratick"},
        {"correo", EntradaOpciones::Correo, Paths::setupIni(), "smtp"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const bool correo = caso.entrada == EntradaOpciones::Correo;
        const auto valor = [&] { return correo ? web(caso.columna) : opc(caso.columna); };
        const QVariant antes = valor();
        TCopiaOpciones copia = ajustes.cargar();
        (correo ? copia.webconfig : copia.opciones)[caso.columna] = QStringLiteral("999");
        int efectos_vistos = 0;
        TEfectosOpciones efectos;
        efectos.cambiar_idioma = [&](int) { ++efectos_vistos; };
        efectos.intervalo_ping = [&](int) { ++efectos_vistos; };
        efectos.aplicar_fuente = [&](const QString &, int) { ++efectos_vistos; };
        copia.idioma = 2;

        ASSERT_TRUE(QDir().mkpath(caso.fichero));
        EXPECT_EQ(ajustes.guardar(caso.entrada, copia, efectos), "FicheroNoEscrito");
        EXPECT_EQ(ajustes.fichero_fallido, caso.fichero);
        EXPECT_FALSE(ajustes.motivo_fallo.isEmpty());
        EXPECT_EQ(valor(), antes);
        EXPECT_EQ(efectos_vistos, 0);
        ASSERT_TRUE(QDir(caso.fichero).removeRecursively());

        // The row refused: the file is not written.
        const char *tabla = correo ? "webconfig" : "opciones";
        ASSERT_TRUE(bd.sql(QStringLiteral("CREATE TRIGGER no_guardar BEFORE UPDATE ON %1 "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(QLatin1String(tabla)).toUtf8().constData()));
        EXPECT_EQ(ajustes.guardar(caso.entrada, copia, efectos), "ErrorGuardar");
        EXPECT_FALSE(QFile::exists(caso.fichero));
        EXPECT_EQ(efectos_vistos, 0);
        ASSERT_TRUE(bd.sql("DROP TRIGGER no_guardar"));

        EXPECT_EQ(ajustes.guardar(caso.entrada, copia, efectos), QString());
        EXPECT_EQ(valor().toString(), "999");
        EXPECT_TRUE(QFile::exists(caso.fichero));
    }

    // No opciones row yet: the failed save's insert goes with its transaction.
    ASSERT_TRUE(bd.sql("DELETE FROM opciones"));
    TCopiaOpciones copia = ajustes.cargar();
    copia.opciones["alarmaprepago"] = 77;
    for (const char *c : {"ping", "Apertura_Pre", "Apertura_Solo_Pre", "Apertura_Modo"})
        copia.opciones[c] = 0;   // as the page's controls give them
    ASSERT_TRUE(QFile::remove(Paths::configIni()));
    ASSERT_TRUE(QDir().mkpath(Paths::configIni()));
    EXPECT_EQ(ajustes.guardar(EntradaOpciones::Generales, copia, {}), "FicheroNoEscrito");
    EXPECT_EQ(bd.valor("SELECT COUNT(*) FROM opciones").toInt(), 0);
    ASSERT_TRUE(QDir(Paths::configIni()).removeRecursively());
    EXPECT_EQ(ajustes.guardar(EntradaOpciones::Generales, copia, {}), QString());
    EXPECT_EQ(bd.valor("SELECT alarmaprepago FROM opciones").toInt(), 77);
}

} // namespace

namespace {

// The accounts entry's initial choices: "ninguno", then the rows in table order (vouchers and
// packs by description, schedules and limits by name); a stored value shows its row, an
// unknown one none, and a row is stored as its code or name, "ninguno" as five blanks.
TEST_F(Ajustes, EleccionesIniciales)
{
    ASSERT_TRUE(bd.sql("INSERT INTO bonos (CODIGO, DESCRIPCION, PRECIO, tiempo_bono) VALUES "
                       "('B1', 'Una hora', 0, 60), ('B2', 'Dos horas', 0, 120)"));
    ASSERT_TRUE(bd.sql("INSERT INTO copias (CODIGO, DESCRIPCION, NUM_COPIAS) VALUES ('P10', 'Diez', 10)"));
    ASSERT_TRUE(bd.sql("INSERT INTO esquemas (NOM) VALUES ('Tarde'), ('Mañana')"));
    ASSERT_TRUE(bd.sql("INSERT INTO limites (cod, des) VALUES ('L', 'Una hora')"));
    struct Caso {
        EleccionInicial eleccion;
        QString valor;
        QStringList textos;
        int fila;
    };
    const Caso casos[] = {
        {EleccionInicial::Bono, "B2", {"Una hora", "Dos horas"}, 2},
        {EleccionInicial::Bono, "b2", {"Una hora", "Dos horas"}, 0},
        {EleccionInicial::Bono, "     ", {"Una hora", "Dos horas"}, 0},
        {EleccionInicial::Copias, "P10", {"Diez"}, 1},
        {EleccionInicial::Esquema, "Mañana", {"Tarde", "Mañana"}, 2},
        {EleccionInicial::Control, "Una hora", {"Una hora"}, 1},
        {EleccionInicial::Control, "Otra", {"Una hora"}, 0},
    };
    for (const Caso &c : casos) {
        const TAjustesOpciones::Eleccion e = ajustes.eleccion(c.eleccion, c.valor);
        EXPECT_EQ(e.textos, c.textos) << c.valor.toStdString();
        EXPECT_EQ(e.fila, c.fila) << c.valor.toStdString();
    }
    EXPECT_EQ(ajustes.valor_elegido(EleccionInicial::Bono, 1), "B1");
    EXPECT_EQ(ajustes.valor_elegido(EleccionInicial::Bono, 2), "B2");
    EXPECT_EQ(ajustes.valor_elegido(EleccionInicial::Bono, 0), "     ");
    EXPECT_EQ(ajustes.valor_elegido(EleccionInicial::Bono, 3), "     ");
    EXPECT_EQ(ajustes.valor_elegido(EleccionInicial::Copias, 1), "P10");
    EXPECT_EQ(ajustes.valor_elegido(EleccionInicial::Esquema, 2), "Mañana");
    EXPECT_EQ(ajustes.valor_elegido(EleccionInicial::Control, 1), "Una hora");
}

// A ping period outside the list shows, and is saved as, the nearest item (the smaller of two
// as near); so does the font size.
TEST(AjustesOpciones, ElElementoMasCercano)
{
    struct Caso {
        int valor;
        int mostrado;
    };
    const Caso pings[] = {{15, 15}, {25, 20}, {50, 60}, {45, 30}, {3600, 60}, {0, 1}, {-5, 1}};
    for (const Caso &c : pings)
        EXPECT_EQ(TAjustesOpciones::mas_cercano(TAjustesOpciones::pings(), c.valor), c.mostrado) << c.valor;
    EXPECT_EQ(TAjustesOpciones::mas_cercano({6, 7, 8}, 40), 8);
    EXPECT_EQ(TAjustesOpciones::mas_cercano({}, 40), 40);
}

// The SMTP log-in goes to setup.ini (its other keys kept), readable by its owner only; a file
// that cannot be written is named with the system's reason.
TEST_F(Ajustes, CuentaSmtp)
{
    IniFile(Paths::setupIni(), IniFile::Access::OwnerOnly).writeBool("SMTP", "autentificacion", true);
    ASSERT_TRUE(ajustes.guardar_cuenta_smtp({"usuario", "secreto"}));
    const TAjustesOpciones::CuentaSmtp leida = TAjustesOpciones::cuenta_smtp();
    EXPECT_EQ(leida.usuario, "usuario");
    EXPECT_EQ(leida.clave, "secreto");
    EXPECT_TRUE(IniFile(Paths::setupIni()).readBool("SMTP", "autentificacion"));
    EXPECT_EQ(QFile::permissions(Paths::setupIni()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    ASSERT_TRUE(QFile::remove(Paths::setupIni()));
    ASSERT_TRUE(QDir().mkpath(Paths::setupIni()));
    EXPECT_FALSE(ajustes.guardar_cuenta_smtp({"otro", "x"}));
    EXPECT_EQ(ajustes.fichero_fallido, Paths::setupIni());
    EXPECT_FALSE(ajustes.motivo_fallo.isEmpty());
}

} // namespace
