#pragma once

#include "AplicacionCronometrada.h"

struct OpcionesAbusos;

using AplicacionVentanas = Cronometrada<QApplication>;

// The console side of bench_abusos, in the child process: a throw-away program folder and a
// database on disk (the stations, the accounts the probes, the SETPASS station, the customer
// and the guessers log in with), the station side brought up as the console brings it up with
// its tick and save timers, the supervision grid's model over the room and the conversation
// queue's window (offscreen) fed by the tick, as the main window has them. Every station,
// probes included, is answered on its own ping slot. Prints on standard output:
//   PORT <n>
//   SEG <end us> <wall us> <window thread CPU us> <process CPU us> <RSS KiB> <longest event us>
//       <what> <day log bytes> <journal rows> <connections cut> <connections not read>
//       <messages waiting> <messages dropped> <login brakes told>      once a second;
//   PARADA <end us> <us> <what>   each event of the window thread that took over 5 ms;
//   SONDA <us> <station>          when the window thread applied a probe's login;
//   REGISTRO <code> <lines>       at the end, the day log's lines by event code;
//   WAKE ..., SEND ...            at the end, the network thread's wake-ups and sends (Despertares).
// Times are CLOCK_MONOTONIC, as the parent's. Ends when its standard input closes.
int ejecutarConsolaAbusos(AplicacionVentanas &app, const OpcionesAbusos &opciones);
