/*
 * Lets the user pick or type the name of a component dropped on a report template.
 * nombrar_componente shows the dialog only for labels. ofrecer fills the list with the agreed
 * names not yet placed and presets the edit box. Choosing an entry copies it into the edit box,
 * and on OK the edit box's text is returned.
 */
#include "UFrmNameObject.h"

#include "BotonesDialogo.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmNameObject::TFrmNameObject(QWidget *parent)
    : QDialog(parent)
    , cmbopciones(new QComboBox(this))
    , Edit1(new QLineEdit(this))
    , m_traductor(QStringLiteral("FrmNameObject"))
{
    setObjectName(QStringLiteral("FrmNameObject"));
    if (parent)
        setFont(parent->font());
    setWindowTitle(QStringLiteral("Report Designer"));
    auto *main = new QVBoxLayout(this);
    auto *group = new QGroupBox(m_traductor.text(QStringLiteral("GroupBox1")), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *form = new QFormLayout(group);
    cmbopciones->setObjectName(QStringLiteral("cmbopciones"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    form->addRow(m_traductor.text(QStringLiteral("Label1")), cmbopciones);
    form->addRow(m_traductor.text(QStringLiteral("Label2")), Edit1);
    main->addWidget(group);
    const BotonesDialogo botones = anadir_botones(this, main, m_traductor.text(QStringLiteral("BtnAceptar")),
                                                  m_traductor.text(QStringLiteral("BtnCancelar")));
    connect(botones.ok, &QPushButton::clicked, this, &QDialog::accept);
    // activated fires only on a user choice, not on ofrecer's setCurrentIndex, which is why
    // ofrecer sets Edit1 itself.
    connect(cmbopciones, &QComboBox::activated, this, [this](int i) { Edit1->setText(cmbopciones->itemText(i)); });
}

void TFrmNameObject::ofrecer(const QStringList &nombres, const QStringList &colocados, const QString &generado)
{
    QStringList libres;
    // The comparison ignores case through toUpper: if PPLOGIN is already placed, ppLogin is not
    // offered.
    for (const QString &n : nombres) {
        bool puesto = false;
        for (const QString &c : colocados)
            puesto = puesto || c.toUpper() == n.toUpper();
        if (!puesto)
            libres << n;
    }
    cmbopciones->clear();
    cmbopciones->addItems(libres);
    // The generated name is only a fallback. The first free name replaces it when there is one.
    Edit1->setText(generado);
    QPalette p = cmbopciones->palette();
    if (!libres.isEmpty()) {
        cmbopciones->setEnabled(true);
        // An enabled list takes the dialog's Base colour. A disabled, empty list takes the Button
        // colour, so it looks inactive.
        p.setColor(QPalette::Base, palette().color(QPalette::Base));
        cmbopciones->setCurrentIndex(0);
        Edit1->setText(libres.first());
    } else {
        cmbopciones->setEnabled(false);
        p.setColor(QPalette::Base, palette().color(QPalette::Button));
    }
    cmbopciones->setPalette(p);
}

QString nombrar_componente(QWidget *parent, const QString &tipo, const QString &generado,
                           const QStringList &nombres, const QStringList &colocados)
{
    if (tipo != QLatin1String("label"))
        return generado;
    TFrmNameObject dialogo(parent);
    dialogo.ofrecer(nombres, colocados, generado);
    // Cancel or closing returns the generated name. OK returns Edit1's text as typed, even if it
    // is empty or not an agreed name.
    return dialogo.exec() == QDialog::Accepted ? dialogo.Edit1->text() : generado;
}
