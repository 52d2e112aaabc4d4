#pragma once

struct EnlaceOpciones;

// The console side of bench_enlace, run in the child process: a throw-away program folder and
// database with one station per loopback address, the room loaded from it, the workers started
// and the station server listening. Prints "PORT <n>", then once a second
// "CPU <wall us> <main thread CPU us> <process CPU us> <RSS KiB> <longest stall us>" (the
// stall: the most processor time one turn of the main thread's event loop took in that
// second); ends after the run's seconds or when its standard input closes, printing one
// "WAKE ..." line per wake-up of the network thread's sends (Despertares::imprimir).
int ejecutarConsola(const EnlaceOpciones &opciones);
