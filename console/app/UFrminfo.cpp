/*
 * Shows a short notice that frees itself. mostrar creates it with delete-on-close and paints it,
 * then holds the caller in a local event loop for ms milliseconds while other events keep running,
 * and finally closes it, which deletes it.
 */
#include "UFrminfo.h"

#include "LanguageFile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

TFrminfo::TFrminfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frminfo"));
    const LanguageFile texts(QStringLiteral("Frminfo"));
    setWindowTitle(texts.text(QStringLiteral("Caption")));
    if (parent)
        setFont(parent->font());
    Label1 = new QLabel(texts.text(QStringLiteral("Label1")), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    resize(320, 90);
}

void TFrminfo::mostrar(QWidget *parent, int ms)
{
    auto *aviso = new TFrminfo(parent);
    aviso->setAttribute(Qt::WA_DeleteOnClose);
    aviso->show();
    // Lets the notice paint before the wait begins.
    QCoreApplication::processEvents();
    QEventLoop espera;
    QTimer::singleShot(ms, &espera, &QEventLoop::quit);
    espera.exec();
    // Handles pending events before the notice is closed.
    QCoreApplication::processEvents();
    aviso->close();
}
