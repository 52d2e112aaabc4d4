/*
 * Builds the common top-up dialog: a grid of labelled fields for the account, a combo of the
 * articles VentaCredito lists for time or copies, the quantity, the line's result, and a row where
 * subclasses add their buttons with boton. Each label and button is recorded with its key in
 * m_textos, so aplicar_textos can set its text from the window's language file, and it runs again
 * whenever the active language changes. eventFilter catches key, focus and mouse events of the
 * combo and the quantity and turns them into the virtual hooks eleccion, intro_eleccion,
 * salida_cantidad and intro_cantidad, which subclasses override.
 */
#include "VentanaRecarga.h"
#include "Latin1.h"

#include "DuracionTexto.h"
#include "MessageBox.h"
#include "Umdatos.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

TVentanaRecarga::TVentanaRecarga(const QString &nombre, Tipo tipo, TDatos &datos, QWidget *parent,
                                 const char *nombre_combo, const char *nombre_cantidad)
    : QDialog(parent), m_traductor(nombre), m_datos(datos), m_tipo(tipo)
{
    setObjectName(nombre);
    // The window takes its parent's font only when it has a parent; otherwise it keeps its default
    // font.
    if (parent)
        setFont(parent->font());
    setModal(true);
    auto *capa = new QVBoxLayout(this);
    auto *rejilla = new QGridLayout;
    capa->addLayout(rejilla);
    // campo adds one grid row: a label whose text later comes from the language file under
    // etiqueta, and a line edit named nombreCampo that the label's shortcut focuses.
    auto campo = [this, rejilla](int fila, const char *etiqueta, const char *nombreCampo, bool soloLectura) {
        auto *l = new QLabel(this);
        l->setObjectName(L(etiqueta));
        m_textos.append({l, etiqueta});
        auto *e = new QLineEdit(this);
        e->setObjectName(L(nombreCampo));
        e->setReadOnly(soloLectura);
        rejilla->addWidget(l, fila, 0);
        rejilla->addWidget(e, fila, 1);
        l->setBuddy(e);
        return e;
    };
    Editcuenta = campo(0, "LabelCuenta", "Editcuenta", true);
    Editde = campo(1, "LabelDe", "Editde", true);
    Editsaldo = campo(2, "LabelSaldo", "Editsaldo", true);
    auto *lb = new QLabel(this);
    lb->setObjectName(L("LabelBono"));
    m_textos.append({lb, "LabelBono"});
    combo = new QComboBox(this);
    combo->setObjectName(L(nombre_combo));
    rejilla->addWidget(lb, 3, 0);
    rejilla->addWidget(combo, 3, 1);
    cantidad = campo(4, "LabelCantidad", nombre_cantidad, false);
    // The result row is named after what the window sells: "DBtiempo" for time and "DBCopias" for
    // copies.
    resultado = campo(5, tipo == Tipo::Tiempo ? "LabelTiempo" : "LabelCopias",
                      tipo == Tipo::Tiempo ? "DBtiempo" : "DBCopias", true);
    Editsaldores = campo(6, "LabelSaldores", "Editsaldores", true);
    m_botones = new QHBoxLayout;
    capa->addLayout(m_botones);

    // The combo's rows are added in the same order as m_articulos, so a combo index is also an
    // index into that list, which elegido relies on.
    m_articulos = VentaCredito::articulos(datos, tipo == Tipo::Tiempo);
    for (const ArticuloRecarga &a : m_articulos)
        combo->addItem(a.descripcion);
    // No article starts chosen, so elegido returns nullptr until the operator picks one.
    combo->setCurrentIndex(-1);
    connect(combo, &QComboBox::activated, this, [this] { eleccion(); });
    combo->installEventFilter(this);
    cantidad->installEventFilter(this);
    // A typed "." is the locale's decimal separator.
    connect(cantidad, &QLineEdit::textEdited, this, [this](const QString &texto) {
        const QString sep = QLocale().decimalPoint();
        // Dots are replaced only when the locale's separator is not a dot. For example, "1.5"
        // becomes "1,5" under a comma locale. The cursor is put back because setText moves it to
        // the end.
        if (sep != L(".") && texto.contains(QLatin1Char('.'))) {
            const int pos = cantidad->cursorPosition();
            cantidad->setText(QString(texto).replace(QLatin1Char('.'), sep));
            cantidad->setCursorPosition(pos);
        }
    });
    // A language change made while the window is open retitles it and its labels and buttons at
    // once.
    connect(&ActiveLanguage::instance(), &ActiveLanguage::changed, this, [this] { aplicar_textos(); });
    poner_cantidad_inicial();
}

QString TVentanaRecarga::t(const char *clave) const
{
    return m_traductor.text(L(clave));
}

void TVentanaRecarga::aviso(const char *clave)
{
    MessageBox::show(this, t("Atencion"), t(clave), MessageBox::Icon::Information);
}

QPushButton *TVentanaRecarga::boton(const char *nombre)
{
    auto *b = new QPushButton(this);
    b->setObjectName(L(nombre));
    // No button becomes the dialog's default, so Enter in a field does not click one by itself;
    // the event filter sends Enter to the hooks instead.
    b->setAutoDefault(false);
    m_textos.append({b, nombre});
    m_botones->addWidget(b);
    return b;
}

void TVentanaRecarga::aplicar_textos()
{
    setWindowTitle(t("Caption"));
    // The key is looked up again on every call, so the texts always come from the language file as
    // it is now.
    for (const auto &[w, clave] : m_textos) {
        if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(t(clave));
        else if (auto *b = qobject_cast<QPushButton *>(w))
            b->setText(t(clave));
    }
}

const ArticuloRecarga *TVentanaRecarga::elegido() const
{
    const int i = combo->currentIndex();
    // Guards both -1 (nothing chosen) and any index past the end of the list.
    return i >= 0 && i < m_articulos.size() ? &m_articulos.at(i) : nullptr;
}

bool TVentanaRecarga::leer_decimal(double &valor) const
{
    bool ok = false;
    // Parsing uses the current locale and ignores surrounding spaces; on failure ok stays false
    // and valor is 0.
    valor = QLocale().toDouble(cantidad->text().trimmed(), &ok);
    return ok;
}

bool TVentanaRecarga::leer_entero(qint64 &valor) const
{
    bool ok = false;
    valor = QLocale().toLongLong(cantidad->text().trimmed(), &ok);
    return ok;
}

QString TVentanaRecarga::texto_saldo(qint64 valor) const
{
    if (m_tipo == Tipo::Copias)
        return QString::number(valor);
    // A time balance is clamped to the 32-bit range that segundos_a_texto takes, so a larger value
    // shows as the limit instead of wrapping.
    return segundos_a_texto(qint32(qBound(qint64(INT32_MIN), valor, qint64(INT32_MAX))));
}

void TVentanaRecarga::poner_cantidad_inicial()
{
    // Time windows leave the quantity as it is.
    if (m_tipo == Tipo::Copias)
        cantidad->setText(QStringLiteral("0"));
}

bool TVentanaRecarga::eventFilter(QObject *watched, QEvent *event)
{
    // In the combo, a released key other than Tab or Shift+Tab, with an article chosen, counts as
    // a choice, so moving through the list with the arrows updates the line. Return or Enter also
    // runs intro_eleccion.
    if (event->type() == QEvent::KeyRelease && watched == combo) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab && elegido()) {
            eleccion();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                intro_eleccion();
        }
    } else if (watched == cantidad && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            intro_cantidad();
            // Returning true consumes Enter, so neither the line edit nor the dialog acts on it.
            return true;
        }
    } else if (watched == cantidad && event->type() == QEvent::FocusIn) {
        // Entering the quantity takes it whole, so that what is typed replaces the preset one. A
        // click places the cursor as the button goes down: the text is taken when it comes up.
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason)
            m_tomar_al_soltar = true;
        else
            cantidad->selectAll();
    } else if (watched == cantidad && event->type() == QEvent::MouseButtonRelease && m_tomar_al_soltar) {
        m_tomar_al_soltar = false;
        cantidad->selectAll();
    } else if (watched == cantidad && event->type() == QEvent::FocusOut) {
        m_tomar_al_soltar = false;
        // The reason is kept only while salida_cantidad runs, so salida_por_teclado is meaningful
        // inside that hook and reads as false everywhere else.
        m_razon_salida = static_cast<QFocusEvent *>(event)->reason();
        salida_cantidad();
        m_razon_salida = Qt::OtherFocusReason;
    }
    // Apart from Enter in the quantity, every event goes on to the base filter and then to its
    // widget.
    return QDialog::eventFilter(watched, event);
}
