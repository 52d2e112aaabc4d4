#pragma once

#include <QByteArray>
#include <QString>

// Wake-on-LAN and the discovery of a switched-on station's MAC address, with no window: the
// worker of the wake-on-LAN dialog calls these, and nothing here touches the database.

// The magic packet of a MAC text ("-" and ":" ignored): 6 x 0xFF and the six MAC bytes 16
// times, 102 bytes; empty when fewer than 12 characters remain. A pair that is not
// hexadecimal gives 0.
QByteArray paquete_wol(const QString &mac);

// Sends the packet to port 9 of direccion, or of 255.255.255.255 when direccion is empty, with
// broadcasting allowed. Nothing is reported: a send that fails is not detected.
void enviar_wol(const QString &mac, const QString &direccion);

// NetBIOS node-status request ("*" name, type NBSTAT, class IN) with that transaction id.
QByteArray peticion_nbstat(quint16 id);

// The MAC text ("%.2x-..." lower case) of a node-status answer to the request with that id;
// empty when the answer is another's, malformed, or its MAC is all zeros.
QString leer_nbstat(const QByteArray &respuesta, quint16 id);

// The MAC of an IPv4 address in the kernel's neighbour table (text in /proc/net/arp form):
// only complete entries (flag 0x2), lower case; empty when absent or zero.
QString mac_de_tabla_vecinos(const QString &tabla, const QString &ip);

// Where obtener_mac asks.
struct ConsultaMac {
    quint16 puerto = 137;
    int espera_ms = 1000;
    QString tabla_vecinos = QStringLiteral("/proc/net/arp");
};

// The MAC text of the computer at this IPv4 address (or host name, resolved to IPv4): the node
// status on UDP 137, else the neighbour table; empty when neither knows it.
QString obtener_mac(const QString &nombre, const ConsultaMac &consulta = {});
