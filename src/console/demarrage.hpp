// Démarrage : la ligne de commande, les signaux, et ce qu'ils disent au reste du programme.
#pragma once

#include "es/messages.hpp"

// Le programme : ses options, puis les signaux et une exécution. Rend le statut de fin.
int demarrer(int argc, char** argv);

// Vrai quand un signal de fin (SIGHUP, SIGTERM) est arrivé : l'entrée est alors finie.
bool finDemandee();
// Vrai quand un signal de fin a trouvé une sortie bloquée, et l'a jetée.
bool sortieJetee();
