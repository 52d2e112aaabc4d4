// The station editor's checks and its saving: the row written, the record rebuilt at the end of
// the list with the new address, the agents at both addresses on loopback.
#include "SalaEnRed.h"

#include "EdicionPuesto.h"
#include "EstadoPuesto.h"

#include <QTest>

namespace {

// Builds an entry with only its number and four address parts set; a part missing from ip becomes
// an empty string, since QStringList::value returns a default QString past the end.
EntradaPuesto entrada_ip(int n, const QStringList &ip)
{
    EntradaPuesto e;
    e.numero = QString::number(n);
    for (int i = 0; i < 4; ++i)
        e.ip[i] = ip.value(i);
    return e;
}

// The change of a station as the editor is filled from its row.
EntradaPuesto cambio(SalaEnRed &s, int n)
{
    // The column order fixes the indices read below: 0 to 3 are the address parts, 4 the host, 5
    // the MAC and 6 the whole address.
    Statement f = s.db().query(QStringLiteral("SELECT ip1, ip2, ip3, ip4, host, mac, ip FROM puestos WHERE npuesto = ?"), {n});
    // Relies on the row existing: init writes stations 1 and 5, and the tests write any other
    // station they read before calling this.
    f.next();
    EntradaPuesto e;
    e.nuevo = false;
    e.numero = QString::number(n);
    for (int i = 0; i < 4; ++i)
        e.ip[i] = f.text(i);
    e.host = f.text(4);
    const QString mac = f.text(5);
    // The stored MAC is cut into six pairs at offsets 0, 3, …, 15, so "0a-1b-2c-3d-4e-5f" gives
    // "0a" to "5f"; an empty MAC leaves all six pairs empty.
    for (int i = 0; i < 6 && !mac.isEmpty(); ++i)
        e.mac[i] = mac.mid(i * 3, 2);
    // The stored fields keep the row's own address, host and MAC alongside the editable ones, as
    // the editor has them when it opens an existing station.
    e.ip_guardada = f.text(6);
    e.host_guardado = e.host;
    e.mac_guardada = mac;
    return e;
}

} // namespace

class TestEdicionPuesto : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalaEnRed> s;

    bool fila(int n, const char *ip, const char *host, const QVariant &mac, int estado = 11)
    {
        const QStringList p = QString::fromLatin1(ip).split(QLatin1Char('.'));
        return s->sql("INSERT INTO puestos (npuesto, ip, ip1, ip2, ip3, ip4, host, mac, estado, libre, cuenta) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '0', ?)",
                      {n, QString::fromLatin1(ip), p.value(0).toInt(), p.value(1).toInt(), p.value(2).toInt(),
                       p.value(3).toInt(), QString::fromLatin1(host), mac, estado,
                       estado == 11 ? QString() : QStringLiteral("ana")});
    }

private slots:
    void init()
    {
        // Each test gets a fresh room. Stations 1 and 5 exist before the console starts, with
        // different hosts and MACs.
        s = std::make_unique<SalaEnRed>();
        QVERIFY(fila(1, "127.0.0.1", "PC1", QStringLiteral("0a-1b-2c-3d-4e-5f")));
        QVERIFY(fila(5, "127.0.0.5", "PC5", QStringLiteral("00-11-22-33-44-55")));
    }
    void cleanup() { s.reset(); }

    // A new station writes its row and is supervised at once; a changed one is rebuilt at the
    // end of the list under its new address, and its former address no longer speaks for it.
    void savingBuildsTheRecordUnderTheNewAddress()
    {
        // The group is written before the console starts, and its ID is read back from the table
        // rather than assumed.
        QVERIFY(s->sql("INSERT INTO Grupos (Nombre) VALUES ('Sala A')"));
        const qint64 grupo = s->valor("SELECT ID FROM Grupos").toLongLong();
        QVERIFY2(s->arrancar(), qPrintable(s->errores.join(QLatin1Char('\n'))));
        TEdicionPuesto editor(*s->consola, s->datos);

        EntradaPuesto nuevo = entrada_ip(7, {QStringLiteral("127"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("007")});
        nuevo.libre = false;
        nuevo.nivel = 3;
        nuevo.grupo = grupo;
        // An empty key from validar means the entry passed every check.
        QCOMPARE(editor.validar(nuevo).clave, QString());
        QString error;
        QVERIFY2(editor.guardar(nuevo, &error), qPrintable(error));
        Statement f = s->db().query(QStringLiteral("SELECT ip, ip1, ip2, ip3, ip4, libre, NivelSeguridad, grupo, mac "
                                                   "FROM puestos WHERE npuesto = 7"));
        QVERIFY(f.next());
        QCOMPARE(f.text(0), QStringLiteral("127.0.0.7"));
        QCOMPARE(QList<qint64>({f.intValue(1), f.intValue(2), f.intValue(3), f.intValue(4)}), QList<qint64>({127, 0, 0, 7}));
        QCOMPARE(f.text(5), QStringLiteral("0"));
        QCOMPARE(f.intValue(6), 3);
        QCOMPARE(f.intValue(7), grupo);
        // No MAC pairs were given, so the mac column is left null.
        QVERIFY(f.value(8).isNull());
        QCOMPARE(s->puesto(7)->grupo_nombre, QStringLiteral("Sala A"));
        // The new station is supervised without a restart: once its agent names itself with an
        // empty MSG, one second of console time brings it a PING.
        FakeAgent *a7 = s->agente(7);
        QVERIFY(a7 && a7->sendPayload("MSG\t") && a7->waitForTexts(1));
        s->segundos(1);
        QVERIFY(!SalaEnRed::esperar(*a7, "PING").isEmpty());

        // Station 5 is shown online at its old address before the change, so the silence a5 meets
        // afterwards comes from the rebuild.
        FakeAgent *a5 = s->agente(5);
        QVERIFY(a5 && a5->sendPayload("MSG\t") && a5->waitForTexts(1));
        s->segundos(1);
        QVERIFY(!SalaEnRed::esperar(*a5, "PING").isEmpty());
        EntradaPuesto cinco = cambio(*s, 5);
        // Only the last part changes, from 5 to 9, so the saved address is 127.0.0.9.
        cinco.ip[3] = QStringLiteral("9");
        QCOMPARE(editor.validar(cinco).clave, QString());
        QVERIFY2(editor.guardar(cinco, &error), qPrintable(error));
        QCOMPARE(s->valor("SELECT ip FROM puestos WHERE npuesto = 5").toString(), QStringLiteral("127.0.0.9"));
        {
            // The lock keeps the list still while it is read. The list went 1, 5; then 1, 5, 7;
            // then 1, 7, 5 once 5 was rebuilt at the end. Positions are renumbered 1 to 3 with no
            // gap.
            auto bloqueo = s->sala->lista_puestos.bloquear();
            const auto &lista = bloqueo.puestos();
            QCOMPARE(lista.size(), 3);
            QCOMPARE(lista.last()->num_puesto, 5);
            QCOMPARE(lista.last()->direccion, QStringLiteral("127.0.0.9"));
            for (int i = 0; i < lista.size(); ++i)
                QCOMPARE(lista.at(i)->posicion, i + 1);
        }
        FakeAgent *a9 = s->agente(9);
        QVERIFY(a9 && a9->sendPayload("MSG\t") && a9->waitForTexts(1));
        s->segundos(1);
        QVERIFY(!SalaEnRed::esperar(*a9, "PING").isEmpty());
        QCOMPARE(s->enviar(*a9, "127.0.0.9\t127.0.0.9\tMSG\thola"), s->puesto(5));
        QCOMPARE(s->puesto(5)->chat_entrante, QStringList{QStringLiteral("hola")});
        // The former address: neither under its own name nor under the new one.
        QCOMPARE(s->enviar(*a5, "127.0.0.5\t127.0.0.5\tMSG\tyo"), nullptr);
        QCOMPARE(s->enviar(*a5, "127.0.0.9\t127.0.0.9\tMSG\tyo"), nullptr);
        // The chat still holds only "hola", so neither of a5's lines reached the record.
        QCOMPARE(s->puesto(5)->chat_entrante, QStringList{QStringLiteral("hola")});
        // The texts received so far are cleared, so only a PING sent after the change can count;
        // none may arrive within 300 ms.
        a5->clearTexts();
        QVERIFY(SalaEnRed::esperar(*a5, "PING", 300).isEmpty());
    }

    // The checks in their order, each with its box's icon and the field that takes the focus.
    void theChecksAsOneTable()
    {
        QVERIFY(fila(2, "127.0.0.2", "PC2", QStringLiteral("00-11-22-33-44-55")));
        QVERIFY(fila(3, "127.0.0.3", "PC3", QVariant(), 22));   // in use
        QVERIFY(fila(4, "127.0.0.4", "PC4", QVariant(), 25));   // administrator mode over a use
        QVERIFY(s->arrancar());
        TEdicionPuesto editor(*s->consola, s->datos);
        const auto ip = [](const char *t) { return QString::fromLatin1(t).split(QLatin1Char('.')); };
        // Splits comma-separated pairs into the six MAC fields; a missing or empty pair becomes an
        // empty string.
        const auto pares = [](EntradaPuesto &e, const char *t) {
            const QStringList p = QString::fromLatin1(t).split(QLatin1Char(','));
            for (int i = 0; i < 6; ++i)
                e.mac[i] = p.value(i);
        };

        // Each case pairs an entry with the key, icon and focus field that validar must return; a
        // non-null ip_guardada also saves the entry and checks the stored ip and mac.
        struct Caso {
            const char *nombre;
            EntradaPuesto e;
            const char *clave;
            bool icono_error;
            CampoPuesto campo;
            const char *ip_guardada;    // after saving; null: not saved
            QVariant mac_guardada;
        };
        QList<Caso> casos;
        // The entry is taken by value when the case is recorded, so one entry can be edited step
        // by step and recorded after each step.
        const auto caso = [&](const char *nombre, EntradaPuesto e, const char *clave, bool icono, CampoPuesto campo,
                              const char *ipGuardada = nullptr, const QVariant &mac = {}) {
            casos.append({nombre, std::move(e), clave, icono, campo, ipGuardada, mac});
        };
        {
            // Each block starts from station 1's row and adds one change per case, so later cases
            // keep earlier edits; the empty-host case still has modo_host set.
            EntradaPuesto e = cambio(*s, 1);
            // An unchanged station saves, and its lower-case MAC is stored in upper case:
            // "0a-1b-…" becomes "0A-1B-…".
            caso("unchanged, lower-case MAC stored", e, "", false, CampoPuesto::Ninguno, "127.0.0.1",
                 QStringLiteral("0A-1B-2C-3D-4E-5F"));
            e.modo_host = true;
            // Host names are compared without regard to letter case: "pc1" is station 1's own
            // "PC1" and passes, while "pc2" collides with station 2's "PC2".
            e.host = QStringLiteral("pc1");
            caso("host in other letter case", e, "", false, CampoPuesto::Ninguno, "127.0.0.1",
                 QStringLiteral("0A-1B-2C-3D-4E-5F"));
            e.host = QStringLiteral("pc2");
            caso("another station's host", e, "Dupli_Host", false, CampoPuesto::Host);
            // A host made only of spaces counts as empty.
            e.host = QStringLiteral("  ");
            caso("empty host", e, "NombreHost", false, CampoPuesto::Host);
        }
        {
            EntradaPuesto e = cambio(*s, 1);
            pares(e, "00,11,22,33,44,55");
            caso("another station's MAC", e, "Dupli_MAC", false, CampoPuesto::Mac);
            // A non-hex pair carries the error icon, where a duplicate MAC does not.
            pares(e, "00,11,22,33,44,g1");
            caso("bad MAC pair", e, "Invalid_MAC", true, CampoPuesto::Mac);
            pares(e, "00,11,22,33,44,");
            caso("sixth pair empty", e, "Invalid_MAC", true, CampoPuesto::Mac);
            // With the first pair empty the MAC counts as absent, the other pairs (even "zz") are
            // ignored, and the column is written null.
            pares(e, ",zz,22,33,44,");
            caso("first pair empty: no MAC", e, "", false, CampoPuesto::Ninguno, "127.0.0.1", QVariant());
            pares(e, "0a,1B,2c,3D,4e,5F");
            e.ip = {QStringLiteral("010"), QStringLiteral("0"), QStringLiteral(" 0"), QStringLiteral("001")};
            caso("parts stored as numbers", e, "", false, CampoPuesto::Ninguno, "10.0.0.1",
                 QStringLiteral("0A-1B-2C-3D-4E-5F"));
        }
        {
            EntradaPuesto e = cambio(*s, 1);
            e.ip = {QStringLiteral("127"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("02")};
            caso("another station's address", e, "Dupli_IP", false, CampoPuesto::Ip);
            // Values outside 0 to 255 give Rango_IP with the icon; text that is not a number gives
            // Invalid_IP.
            e.ip[3] = QStringLiteral("256");
            caso("part 256", e, "Rango_IP", true, CampoPuesto::Ip);
            e.ip[3] = QStringLiteral("-1");
            caso("negative part", e, "Rango_IP", true, CampoPuesto::Ip);
            e.ip[3] = QStringLiteral("1x");
            caso("not a number", e, "Invalid_IP", true, CampoPuesto::Ip);
            // The fourth part is still "1x" here, yet the empty third part is what gets reported.
            e.ip[2] = QString();
            caso("empty third part", e, "DirIp", false, CampoPuesto::Ip);
        }
        // Number 2 is taken; number 0 counts as no number at all.
        caso("number taken", entrada_ip(2, ip("127.0.0.50")), "Dupli", false, CampoPuesto::Numero);
        caso("no number", entrada_ip(0, ip("127.0.0.50")), "NumeroPuesto", false, CampoPuesto::Numero);
        {
            EntradaPuesto e = entrada_ip(8, ip("127.0.0.2"));
            caso("new at a taken address", e, "Dupli_IP", false, CampoPuesto::Ip);
            e.ip[3] = QStringLiteral("60");
            pares(e, "00,11,22,33,44,55");
            // A new station's MAC is not checked for duplicates: 00-11-22-33-44-55 belongs to
            // stations 2 and 5, and the entry still saves.
            caso("a new station's MAC is not looked for", e, "", false, CampoPuesto::Ninguno, "127.0.0.60",
                 QStringLiteral("00-11-22-33-44-55"));
        }
        // Stations stored in states 22 and 25 refuse editing, each with its own key.
        caso("in use", cambio(*s, 3), "Ocupado", false, CampoPuesto::Ninguno);
        caso("administrator mode over a use", cambio(*s, 4), "Ocupado2", false, CampoPuesto::Ninguno);

        // Cases are validated in list order, and those with an ip_guardada are also saved, so each
        // case sees the rows left by the saves before it.
        for (const Caso &c : casos) {
            const FalloPuesto f = editor.validar(c.e);
            QVERIFY2(f.clave == QLatin1String(c.clave), c.nombre);
            QVERIFY2(f.icono_error == c.icono_error, c.nombre);
            QVERIFY2(f.campo == c.campo, c.nombre);
            if (!c.ip_guardada)
                continue;
            QString error;
            QVERIFY2(editor.guardar(c.e, &error), qPrintable(error));
            const int n = c.e.numero.toInt();
            QVERIFY2(s->valor("SELECT ip FROM puestos WHERE npuesto = ?", {n}).toString() == QLatin1String(c.ip_guardada),
                     c.nombre);
            QVERIFY2(s->valor("SELECT mac FROM puestos WHERE npuesto = ?", {n}) == c.mac_guardada, c.nombre);
        }
        // The host name takes at most the column's 16 characters.
        EntradaPuesto largo = cambio(*s, 5);
        // A 23-character host passes validation and is cut on save to its first 16 characters,
        // "puesto-de-la-sal".
        largo.modo_host = true;
        largo.host = QStringLiteral("puesto-de-la-sala-norte");
        QVERIFY(editor.validar(largo).ok());
        QString error;
        QVERIFY2(editor.guardar(largo, &error), qPrintable(error));
        QCOMPARE(s->valor("SELECT host FROM puestos WHERE npuesto = 5").toString(), QStringLiteral("puesto-de-la-sal"));
    }
};

QTEST_GUILESS_MAIN(TestEdicionPuesto)
#include "test_edicion_puesto.moc"
