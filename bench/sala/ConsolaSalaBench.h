#pragma once

#include "AplicacionCronometrada.h"

struct OpcionesSala;

// The console side of bench_sala, in the child process: a throw-away program folder and
// database (the stations on 127.0.x.y, the probe stations after them, the accounts they log
// in with), the station side brought up as the console brings it up with its one-second tick,
// its save timer and the supervision grid's model over the room. The probe stations' sends
// are paused: each message they send is answered at once, so that their answer times are the
// window thread's. Prints on standard output:
//   PORT <n>
//   SEG <end us> <wall us> <window thread CPU us> <process CPU us> <RSS KiB> <longest event us> <what>
//     once a second;
//   PARADA <end us> <us> <what>   each event of the window thread that took over 5 ms;
//   EN_USO <us> <n>               each change of the number of the logins in use ("m...");
//   WAKE ...                      at the end, the network thread's wake-ups (Despertares);
//   MOVS <n>                      at the end, the journal rows written.
// Times are CLOCK_MONOTONIC, as the parent's. Ends when its standard input closes.
int ejecutarConsolaSala(AplicacionCronometrada &app, const OpcionesSala &opciones);
