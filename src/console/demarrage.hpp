// Démarrage : la ligne de commande, et l'exécution qu'elle demande.
#pragma once

#include "es/messages.hpp"

// Le programme : ses options, puis les signaux et une exécution. Rend le statut de fin.
int demarrer(int argc, char** argv);
