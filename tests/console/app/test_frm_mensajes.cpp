// The conversation queue's window and the chat windows over a fake agent: texts from station
// 7 wait in its line and are shown whole and in order, as plain text; an active chat window
// shows them at once; the operator's answer goes out as MSG.
#include "SalaEnRed.h"

#include "Cp1252.h"
#include "IniFile.h"
#include "Paths.h"
#include "UColaMensajes.h"

#include <QApplication>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

class TestFrmMensajes : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalaEnRed> s;
    std::unique_ptr<TFrmColaMensajes> cola;
    FakeAgent *a7 = nullptr;

    void escribe(const QString &texto)
    {
        // Builds the frame a station sends: its address twice, MSG, then the text in Windows-1252,
        // so "2 €" also checks that the euro sign survives the encoding. The check expects enviar
        // to return station 7's task, so a frame not matched to station 7 fails here.
        QCOMPARE(s->enviar(*a7, "127.0.0.7\t127.0.0.7\tMSG\t" + Cp1252::fromUnicode(texto)), s->puesto(7));
    }
    // Row i of the queue's list, counted from zero among top-level items.
    QTreeWidgetItem *linea(int i) { return cola->lista()->topLevelItem(i); }
    static QString historia(const QStringList &pares)
    {
        // One history line per entry, joined by newlines, matching how the chat window's plain
        // text reads when compared.
        return pares.join(QLatin1Char('\n'));
    }

private slots:
    void init()
    {
        s = std::make_unique<SalaEnRed>();
        QVERIFY(s->puesto_en_bd(7, QStringLiteral("127.0.0.7")));
        QVERIFY2(s->arrancar(), qPrintable(s->errores.join(QLatin1Char('\n'))));
        cola = std::make_unique<TFrmColaMensajes>();
        // Answers typed in a chat window go out through the sala's own actions, so the MSG frame
        // the agent receives comes from the real sending path.
        cola->enviar_mensaje = [this](qint32 n, const QString &t) { return s->acciones->enviar_mensaje(n, t); };
        // Received and dropped texts reach the queue only through supervision's signals, so each
        // test runs the clock with segundos before it checks what arrived.
        connect(s->supervision, &TSupervision::mensaje_recibido, cola.get(),
                [this](int n, const QString &t) { cola->MensajeRecibido(n, t); });
        connect(s->supervision, &TSupervision::mensajes_descartados, cola.get(),
                [this](int n, qint64 cuantos) { cola->MensajesDescartados(n, cuantos); });
        cola->show();
        // Station 7 was stored in the database before arrancar, so the sala has an agent for it
        // here.
        a7 = s->agente(7);
        QVERIFY(a7);
    }
    void cleanup()
    {
        // The queue goes first: its callback captures this and calls s->acciones, which must still
        // exist while the window is destroyed.
        cola.reset();
        s.reset();
        // ActiveLanguage is a single shared instance, so the language test's switch would
        // otherwise carry over into the next test.
        ActiveLanguage::instance().set(1);
    }

    void textsWaitAndOpenInOrder()
    {
        // Each text tries something different: a plain word, a '#', HTML markup that must stay
        // literal, and a character outside Latin-1.
        const QStringList textos{QStringLiteral("uno"), QStringLiteral("a#9b"), QStringLiteral("<b>x</b>"),
                                 QStringLiteral("2 €")};
        // Two in one tick, two in the next: every one arrives.
        escribe(textos.at(0));
        escribe(textos.at(1));
        s->segundos(1);
        escribe(textos.at(2));
        escribe(textos.at(3));
        s->segundos(1);
        // Four texts from one station still make one line.
        QCOMPARE(cola->lista()->topLevelItemCount(), 1);
        QCOMPARE(linea(0)->text(0), QStringLiteral("07"));
        // The clock starts at 10:00:00 and two one-second ticks have run, so the line shows the
        // time of the last tick.
        QCOMPARE(linea(0)->text(1), QStringLiteral("10:00:02"));
        // While texts wait unread, the unread role holds 120; it is read back as 0 once the window
        // opens.
        QCOMPARE(linea(0)->data(0, TFrmColaMensajes::kRolNoLeido).toInt(), 120);
        // Texts only wait: no chat window is opened until the operator asks for one.
        QVERIFY(!cola->ventana(7));
        cola->lista()->setCurrentItem(linea(0));
        // The double-click handler opens the window for the current item, so the item has to be
        // selected first.
        cola->JvListViewMensajesDblClick();
        TFrmMen *v = cola->ventana(7);
        QVERIFY(v);
        QVERIFY(v->isVisible());
        QVERIFY(v->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(v->windowTitle(), QStringLiteral("07"));
        QCOMPARE(v->lbl_ID->text(), QStringLiteral("Puesto 07"));
        // Each received text comes after its own "Recibido" header, in the order sent, across both
        // ticks.
        QCOMPARE(v->EditUp->toPlainText(),
                 historia({QStringLiteral("Recibido"), textos.at(0), QStringLiteral("Recibido"), textos.at(1),
                           QStringLiteral("Recibido"), textos.at(2), QStringLiteral("Recibido"), textos.at(3)}));
        // Markup stays text; the headers are grey.
        QVERIFY(v->EditUp->toHtml().contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
        // Moving one character forward puts the cursor after the first letter of the first header,
        // and charFormat then gives that letter's format.
        QTextCursor c(v->EditUp->document());
        c.movePosition(QTextCursor::NextCharacter);
        QCOMPARE(c.charFormat().foreground().color(), QColor(128, 128, 128));
        // Opening the conversation clears the unread mark.
        QCOMPARE(linea(0)->data(0, TFrmColaMensajes::kRolNoLeido).toInt(), 0);
        // Opened again: nothing more.
        cola->JvListViewMensajesDblClick();
        // Reopening adds nothing: the waiting texts were used up by the first opening, so there
        // are still exactly four headers.
        QCOMPARE(v->EditUp->toPlainText().count(QStringLiteral("Recibido")), 4);
    }

    // A text updates its own line only: the other lines keep their items (nothing is built
    // again, whatever the number of lines), the selection stays, a new station's line goes
    // last, and the line shows the new time and the unread mark.
    void aTextUpdatesItsOwnLineOnly()
    {
        // Stations 1 to 5 get one line each; station 3's line (index 2) is loaded with false as
        // the last argument, and the checks below show it without the unread mark or bold.
        for (int n = 1; n <= 5; ++n)
            cola->LoadListViewConversacion(n, QStringLiteral("x"), n != 3);
        // The item pointers are kept so later checks can tell whether a line's item was replaced.
        QList<QTreeWidgetItem *> antes;
        for (int i = 0; i < 5; ++i)
            antes << linea(i);
        cola->lista()->setCurrentItem(linea(2));
        // advance takes milliseconds: 5000 plus the one-second tick below gives 10:00:06.
        s->reloj.advance(5000);
        escribe(QStringLiteral("hola"));
        s->segundos(1);
        // Station 7 had no line, so one is added after the five: six lines.
        QCOMPARE(cola->lista()->topLevelItemCount(), 6);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(linea(i), antes.at(i));
        QCOMPARE(cola->lista()->currentItem(), antes.at(2));
        QCOMPARE(linea(5)->text(0), QStringLiteral("07"));
        QCOMPARE(linea(5)->text(1), QStringLiteral("10:00:06"));
        // Station 3's line is still unmarked, since the new text belonged to station 7.
        QCOMPARE(linea(2)->data(0, TFrmColaMensajes::kRolNoLeido).toInt(), 0);
        QVERIFY(!linea(2)->font(0).bold());
        // Calling the slot directly, with no network, checks that an existing line is updated in
        // place: same item, new time, mark set to 120, bold font.
        cola->MensajeRecibido(3, QStringLiteral("otra"));
        QCOMPARE(linea(2), antes.at(2));
        QCOMPARE(linea(2)->text(1), QStringLiteral("10:00:06"));
        QCOMPARE(linea(2)->data(0, TFrmColaMensajes::kRolNoLeido).toInt(), 120);
        QVERIFY(linea(2)->font(0).bold());
        // Deleting a line takes its item only.
        cola->BorrarConversacionClick();
        QCOMPARE(cola->lista()->topLevelItemCount(), 5);
        QCOMPARE(linea(2), antes.at(3));
        QCOMPARE(linea(0), antes.at(0));
    }

    void anActiveChatWindowShowsAtOnce()
    {
        // Starting a conversation opens the window at once, so the line it creates has no unread
        // mark.
        cola->IniciarConversacion(7);
        TFrmMen *v = cola->ventana(7);
        QVERIFY(v);
        QCOMPARE(linea(0)->data(0, TFrmColaMensajes::kRolNoLeido).toInt(), 0);
        // Activation is asynchronous on most window systems, hence QTRY_COMPARE before the text is
        // sent.
        QApplication::setActiveWindow(v);
        QTRY_COMPARE(QApplication::activeWindow(), v);
        escribe(QStringLiteral("ya"));
        s->segundos(1);
        QCOMPARE(v->EditUp->toPlainText(), historia({QStringLiteral("Recibido"), QStringLiteral("ya")}));
        QCOMPARE(linea(0)->data(0, TFrmColaMensajes::kRolNoLeido).toInt(), 0);
        // A text shown straight away in the active window is not kept in the station's unread
        // list.
        QVERIFY(cola->cola().buscar(7)->sin_leer.isEmpty());
        // Open but not active: the text waits.
        QApplication::setActiveWindow(cola.get());
        QTRY_COMPARE(QApplication::activeWindow(), cola.get());
        escribe(QStringLiteral("luego"));
        s->segundos(1);
        // With the queue window active instead, the same open chat window no longer takes the
        // text: the line is marked and the text is kept in sin_leer.
        QCOMPARE(linea(0)->data(0, TFrmColaMensajes::kRolNoLeido).toInt(), 120);
        QCOMPARE(cola->cola().buscar(7)->sin_leer, QStringList{QStringLiteral("luego")});
    }

    void theOperatorsAnswer()
    {
        // The station has spoken: the link knows its socket.
        escribe(QStringLiteral("hola?"));
        cola->IniciarConversacion(7);
        TFrmMen *v = cola->ventana(7);
        // An answer made only of spaces: clicking OK adds nothing to the history, and the loop
        // below checks it never reached the agent.
        v->EditDown->setText(QStringLiteral("   "));
        v->BtnOK->click();
        QVERIFY(v->EditUp->toPlainText().isEmpty());
        v->EditDown->setText(QStringLiteral("hola"));
        // Return in the input line sends like the OK button.
        QTest::keyClick(v->EditDown, Qt::Key_Return);
        // esperar waits for the agent to receive a text starting with "MSG\t" and returns it.
        QCOMPARE(SalaEnRed::esperar(*a7, "MSG\t"), QByteArray("MSG\thola"));
        QCOMPARE(v->EditUp->toPlainText(), historia({QStringLiteral("Enviado"), QStringLiteral("hola")}));
        // The input line is emptied after a successful send.
        QVERIFY(v->EditDown->text().isEmpty());
        for (const QByteArray &t : a7->texts())
            QVERIFY(t != "MSG\t   ");
        v->BtnClear->click();
        QVERIFY(v->EditUp->toPlainText().isEmpty());
        // Esc hides; the window and its line stay.
        QTest::keyClick(v, Qt::Key_Escape);
        QVERIFY(!v->isVisible());
        QCOMPARE(cola->ventana(7), v);
    }

    // More texts than a line keeps: opening it with a double click shows how many older ones
    // were dropped, then the latest ones.
    void aFloodShowsTheCountOfDroppedTexts()
    {
        // Five more texts than a line keeps, so exactly five of the oldest should be dropped.
        const int total = TColaMensajes::kMaxSinLeer + 5;
        for (int i = 0; i < total; ++i)
            escribe(QStringLiteral("t%1").arg(i));
        s->segundos(1);
        QTreeWidget *lista = cola->lista();
        // Real mouse events at the centre of the row go through the view's own click and
        // double-click handling, not a direct call to the slot.
        const QPoint sobre_linea = lista->visualItemRect(linea(0)).center();
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, sobre_linea);
        QTest::mouseDClick(lista->viewport(), Qt::LeftButton, {}, sobre_linea);
        TFrmMen *v = cola->ventana(7);
        QVERIFY(v);
        const QStringList lineas = v->EditUp->toPlainText().split(QLatin1Char('\n'));
        // The count of dropped texts comes first; with t0 to t4 dropped, the first text kept is
        // t5.
        QCOMPARE(lineas.first(), QStringLiteral("(5 textos anteriores no leídos descartados)"));
        QCOMPARE(lineas.at(1), QStringLiteral("Recibido"));
        QCOMPARE(lineas.at(2), QStringLiteral("t5"));
        QCOMPARE(lineas.last(), QStringLiteral("t%1").arg(total - 1));
        // One line for the notice, then a header and a text for each kept text: 1 + 2 ×
        // kMaxSinLeer.
        QCOMPARE(int(lineas.size()), 1 + 2 * TColaMensajes::kMaxSinLeer);
    }

    // Every language switch retitles the lines and the chat windows, whichever language it
    // chose and whatever number names it (a Config.ini from another console may hold 0 for
    // the first language).
    void everyLanguageSwitchRetitlesTheChatWindows_data()
    {
        // Each row gives the language number to switch to and the window title and Send button
        // text expected.
        QTest::addColumn<int>("idioma");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("boton");
        QTest::newRow("English") << 2 << QStringLiteral("Conversation with station 7") << QStringLiteral("&Send");
        QTest::newRow("Spanish") << 1 << QStringLiteral("Conversación con el puesto 7") << QStringLiteral("&Enviar");
        QTest::newRow("Spanish as 0") << 0 << QStringLiteral("Conversación con el puesto 7") << QStringLiteral("&Enviar");
    }
    void everyLanguageSwitchRetitlesTheChatWindows()
    {
        QFETCH(int, idioma);
        QFETCH(QString, titulo);
        QFETCH(QString, boton);
        cola->IniciarConversacion(7);
        // From the other language.
        ActiveLanguage::instance().set(idioma == 2 ? 1 : 2);
        cola->cambiar_idioma(ActiveLanguage::instance().value());
        ActiveLanguage::instance().set(idioma);
        cola->cambiar_idioma(idioma);
        QCOMPARE(cola->ventana(7)->windowTitle(), titulo);
        QCOMPARE(cola->ventana(7)->BtnOK->text(), boton);
        // After a language switch the line shows the word and the station number without padding,
        // unlike the "07" shown before any switch.
        QCOMPARE(linea(0)->text(0), (idioma == 2 ? QStringLiteral("Station ") : QStringLiteral("Puesto ")) + QLatin1Char('7'));
    }

    void deleteLanguageAndColumns()
    {
        cola->IniciarConversacion(7);
        // Station 12 gets a line and, through MuestraConversacion with an empty history, a window,
        // so both deletions below have a window to close.
        cola->LoadListViewConversacion(12, QStringLiteral("x"), true);
        cola->MuestraConversacion(12, {});
        cola->cambiar_idioma(1);
        QCOMPARE(linea(0)->text(0), QStringLiteral("Puesto 7"));
        QCOMPARE(linea(1)->text(0), QStringLiteral("Puesto 12"));
        QCOMPARE(cola->ventana(7)->windowTitle(), QStringLiteral("Conversación con el puesto 7"));
        cola->lista()->setCurrentItem(linea(0));
        // Deleting the selected line also removes station 7's window.
        cola->BorrarConversacionClick();
        QVERIFY(!cola->ventana(7));
        QCOMPARE(cola->lista()->topLevelItemCount(), 1);
        // Deleting every conversation closes the remaining windows and empties the list.
        cola->BorrartodaslasconversacionesClick();
        QVERIFY(!cola->ventana(12));
        QCOMPARE(cola->lista()->topLevelItemCount(), 0);

        QHeaderView *h = cola->lista()->header();
        // The default widths before anything is read from the configuration file.
        QCOMPARE(h->sectionSize(0), 120);
        QCOMPARE(h->sectionSize(1), 100);
        {
            // The block ends the IniFile before leer_columnas reads the file, so the new widths
            // are there to be read.
            IniFile ini(Paths::configIni());
            QVERIFY(ini.writeInteger(QStringLiteral("JvListViewMensajes0"), QStringLiteral("Width0"), 140));
            QVERIFY(ini.writeInteger(QStringLiteral("JvListViewMensajes0"), QStringLiteral("Width1"), 90));
        }
        cola->leer_columnas();
        QCOMPARE(h->sectionSize(0), 140);
        QCOMPARE(h->sectionSize(1), 90);
        // Closing stores the current widths, so the 77 set here is what the configuration file
        // should hold afterwards.
        h->resizeSection(1, 77);
        QSignalSpy cerrado(cola.get(), &TFrmColaMensajes::cerrado);
        cola->close();
        // Closing emits cerrado exactly once and hides the window; the next line checks it is
        // hidden.
        QCOMPARE(cerrado.size(), 1);
        QVERIFY(!cola->isVisible());
        QCOMPARE(IniFile(Paths::configIni()).readInteger(QStringLiteral("JvListViewMensajes0"), QStringLiteral("Width1"), 0), 77);
    }
};

QTEST_MAIN(TestFrmMensajes)
#include "test_frm_mensajes.moc"
