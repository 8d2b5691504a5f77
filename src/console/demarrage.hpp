// Démarrage : la ligne de commande, les signaux, une exécution et son statut de fin.
#pragma once

// Statuts de fin du programme.
constexpr int STATUT_REUSSI = 0;
constexpr int STATUT_ECHEC = 1; // une sauvegarde ratée, ou une sortie qui n'a pas pu s'écrire
constexpr int STATUT_USAGE = 2; // une ligne de commande incorrecte

// Le programme : ses options, puis les signaux et une exécution. Rend le statut de fin.
int demarrer(int argc, char** argv);

// Toute une exécution du programme : l'interface donnée (INTERFACE_*), ou celle que
// l'utilisateur choisit. Rend le statut de fin.
int lancerMagasin(int interface);

// Dit, sur la sortie d'erreur, qu'il n'y a pas de dossier donnee/ ici, s'il n'y en a pas.
void annoncerDossierAbsent();

// Le statut de fin, STATUT_ECHEC si la sortie standard n'a pas pu s'écrire en entier (tube
// fermé, disque plein), ce qui est alors dit sur la sortie d'erreur.
int statutApresSortie(int statut);

// Vrai quand un signal de fin (SIGHUP, SIGTERM) est arrivé : l'entrée est alors finie.
bool finDemandee();
// Vrai quand un signal de fin a trouvé une sortie bloquée, et l'a jetée.
bool sortieJetee();

// La borne : séance client après séance client, jusqu'à un signal de fin ou une entrée
// finie pour de bon. inactivite : secondes sans saisie qui ferment une séance ouverte
// (0 : jamais). Rend STATUT_ECHEC si une sauvegarde a échoué pendant l'exécution.
int lancerBorne(int inactivite);
// La séance de la borne est ouverte (numéro de client accepté) : l'inactivité compte.
void ouvrirSeance();
// Attend qu'une saisie arrive sur l'entrée standard ; faux, après l'avoir dit, quand une
// séance ouverte de la borne est restée trop longtemps sans saisie. Toujours vrai hors borne.
bool attendreSaisie();
