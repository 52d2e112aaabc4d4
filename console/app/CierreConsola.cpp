/*
 * Carries out the two steps of closing the console. confirmar asks the operator only when stations
 * are in use, choosing a singular or a plural message that carries the count. guardar_puestos
 * shows the progress window, lets the console save with a callback that moves the bar, and closes
 * the window whatever the result.
 */
#include "CierreConsola.h"

#include "ConsolaSala.h"
#include "LanguageFile.h"
#include "MessageBox.h"
#include "UFrmprogress.h"

#include <QProgressBar>

namespace CierreConsola {

bool confirmar(QWidget *ventana, const LanguageFile &traductor, int en_uso)
{
    if (en_uso == 0)
        return true;
    const QString texto = en_uso == 1 ? traductor.text(QStringLiteral("CerrarConPuesto"))
                                      : traductor.text(QStringLiteral("CerrarConPuestos")).arg(en_uso);
    const QMessageBox::StandardButton r =
        MessageBox::show(ventana, traductor.text(QStringLiteral("Atencion")), texto, MessageBox::Icon::Question,
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Ok also counts as consent, in case the box answers with Ok rather than Yes.
    return r == QMessageBox::Yes || r == QMessageBox::Ok;
}

bool guardar_puestos(TConsolaSala &consola, TFrmprogress &progreso, QString *error)
{
    progreso.ProgressBar->setValue(0);
    progreso.show();
    // At each step the maximum is set from total before the value, and repaint() draws the bar at
    // once, while the save is still running inside this call.
    const bool ok = consola.guardar_al_cerrar(error, [&](int pos, int total) {
        progreso.ProgressBar->setMaximum(total);
        progreso.ProgressBar->setValue(pos);
        progreso.ProgressBar->repaint();
    });
    // The window closes on failure as well as on success.
    progreso.close();
    return ok;
}

} // namespace CierreConsola
