// La borne : séance client après séance client, que le clavier ne peut pas quitter.
#pragma once

#include "client/client.hpp"

// Secondes sans saisie qui ferment une séance ouverte : la valeur par défaut (que l'aide
// affiche et que l'unité systemd reçoit à l'installation) et la plus grande permise.
constexpr int INACTIVITE_PAR_DEFAUT = 120;
constexpr int INACTIVITE_MAX = 86400; // une journée

// Séance après séance, jusqu'à un signal de fin ou une entrée finie pour de bon.
// inactivite : secondes sans saisie qui ferment une séance ouverte (0 : jamais) ; regle :
// celle de la cagnotte. Rend STATUT_ECHEC si une sauvegarde a échoué pendant l'exécution.
int lancerBorne(int inactivite, RegleCagnotte regle);

// Attend qu'une saisie arrive sur l'entrée standard ; faux, après l'avoir dit, quand une
// séance ouverte de la borne est restée trop longtemps sans saisie. Toujours vrai hors
// séance de borne. C'est l'attente que le démarrage confie à la lecture du clavier.
bool attendreSaisie();
