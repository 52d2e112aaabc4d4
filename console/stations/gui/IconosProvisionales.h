#pragma once

#include <QColor>
#include <QIcon>

#include <array>

// Pictures drawn in code, used until the icon library supplies the real ones: the eleven
// state pictures (16 x 16, each with its own colour and shape) and the two sort arrows.
namespace IconosProvisionales {

// The colour that fills the middle of state picture n (0..10).
QColor color(int n);
std::array<QIcon, 11> iconos_estado();
// Index 0: ascending, 1: descending.
std::array<QIcon, 2> flechas_orden();

} // namespace IconosProvisionales
