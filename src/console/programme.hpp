// Une exécution : le choix de l'interface, l'interface choisie, puis le statut de fin.
#pragma once

#include "client/client.hpp"

constexpr int INTERFACE_A_DEMANDER = 0;
constexpr int INTERFACE_RESPONSABLE = 1;
constexpr int INTERFACE_CLIENT = 2;

// Rend 1 ou 2, ou FIN_ENTREE quand l'entrée se termine avant un choix valide.
int choixInterface();

// Toute une exécution du programme : l'interface donnée (INTERFACE_*), ou celle que
// l'utilisateur choisit ; un client y suit la règle de cagnotte donnée. Rend le statut de fin.
int lancerMagasin(int interface, RegleCagnotte regle = RegleCagnotte::Ajout);

// Le statut de fin, STATUT_ECHEC si la sortie standard n'a pas pu s'écrire en entier (tube
// fermé, disque plein), ce qui est alors dit sur la sortie d'erreur.
int statutApresSortie(int statut);
