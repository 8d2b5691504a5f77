// Le temps : une horloge qui ne recule jamais, et de courtes attentes.
#pragma once

// Millisecondes de l'horloge monotone (CLOCK_MONOTONIC).
long long maintenantMs();

// Attend ms millisecondes (moins d'une seconde) ; un signal l'écourte, et l'essai suivant de
// l'appelant vient plus tôt.
void patienterMs(long ms);
