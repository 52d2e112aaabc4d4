/*
 * Loads the picture lists from exported functions of an icon library, one export per list, each
 * given a callback that copies every picture it reports. Pictures whose size differs from the
 * list's side are dropped, so each list holds pictures of one size. Lookups past a list's end give
 * a null image or icon.
 */
#include "Iconos.h"

#include "IconosCore.h"
#include "Paths.h"

#include <QLibrary>

namespace {

struct Definicion {
    const char *exportacion;
    int lado;
};

// In the order of TIconos::Lista, since a list's value indexes this table; each entry gives its
// export's name and its pictures' side in pixels.
constexpr std::array<Definicion, TIconos::NumListas> kListas{{
    {"LOAD_ICONS_ACCIONES", 16},
    {"LOAD_ICONS_ACCIONES_MENU", 16},
    {"LOAD_ICONS_ACCIONES_MENU_DES", 16},
    {"LOAD_ICONS_CONTENIDO", 32},
    {"LOAD_ICONS_MENU", 16},
    {"LOAD_ICONS_PANEL", 24},
    {"LOAD_ICONS_PANEL_SMALL", 16},
    {"LOAD_ICONS_STRING_GRID", 16},
}};

// The callback the library calls for each picture; contexto is the QList given in MvListaIconos.
// Rows are ancho * 4 bytes, one 32-bit ARGB value per pixel.
void agregar(void *contexto, const uint32_t *argb, int ancho, int alto)
{
    auto *lista = static_cast<QList<QImage> *>(contexto);
    if (!argb || ancho <= 0 || alto <= 0)
        return;
    // Copied: the pixels belong to the library, which is unloaded right after.
    lista->append(QImage(reinterpret_cast<const uchar *>(argb), ancho, alto, ancho * 4, QImage::Format_ARGB32).copy());
}

} // namespace

TIconos &TIconos::principal()
{
    // Made on first call and shared by every caller for the rest of the program.
    static TIconos iconos;
    return iconos;
}

QSize TIconos::tamano(Lista l)
{
    return QSize(kListas[size_t(l)].lado, kListas[size_t(l)].lado);
}

void TIconos::cargar_iconos(const QString &biblioteca)
{
    const QString ruta = biblioteca.isEmpty() ? Paths::programFolder() + QStringLiteral("/libcore.so") : biblioteca;
    for (size_t i = 0; i < m_listas.size(); ++i) {
        // Lists already filled are kept, so a second call only retries the empty ones.
        if (!m_listas[i].isEmpty())
            continue;
        QLibrary lib(ruta);
        auto cargar = reinterpret_cast<MvCargarIconos>(lib.resolve(kListas[i].exportacion));
        if (cargar) {
            QList<QImage> nuevas;
            MvListaIconos lista{kListas[i].lado, kListas[i].lado, &nuevas, &agregar};
            cargar(0, &lista);
            for (QImage &img : nuevas) {
                // A 24 x 24 picture offered to a 16-side list, for example, is discarded.
                if (img.size() == tamano(Lista(i)))
                    m_listas[i].append(std::move(img));
            }
        }
        // Unloaded whether or not the export was found; agregar's copies keep the pictures valid
        // afterwards.
        lib.unload();
    }
}

void TIconos::vaciar()
{
    for (auto &l : m_listas)
        l.clear();
}

QImage TIconos::imagen(Lista l, int indice) const
{
    const QList<QImage> &lista = m_listas[size_t(l)];
    return indice >= 0 && indice < lista.size() ? lista.at(indice) : QImage();
}

QIcon TIconos::icono(Lista l, int indice) const
{
    const QImage img = imagen(l, indice);
    return img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img));
}

QIcon TIconos::icono_accion(int indice) const
{
    QIcon icono = this->icono(AccionesMenu, indice);
    const QImage des = imagen(AccionesMenuDes, indice);
    // The disabled copy is added only when both pictures exist at that index; otherwise the icon
    // is returned as it is, null or not.
    if (!icono.isNull() && !des.isNull())
        icono.addPixmap(QPixmap::fromImage(des), QIcon::Disabled);
    return icono;
}
