// La borne : séance client après séance client, que le clavier ne peut pas quitter.
#pragma once

#include "client/client.hpp"
#include "store/commandes.hpp"

// Secondes sans saisie qui ferment une séance ouverte : la valeur par défaut (que l'aide
// affiche et que l'unité systemd reçoit à l'installation) et la plus grande permise.
constexpr int INACTIVITE_PAR_DEFAUT = 120;
constexpr int INACTIVITE_MAX = 86400; // une journée

// Séance après séance, jusqu'à un signal de fin ou une entrée finie pour de bon : l'entrée
// sans tampon, ses caractères de contrôle ignorés, le contrôle de flux du terminal coupé.
// inactivite : secondes sans saisie qui ferment une séance ouverte (0 : jamais) ; regle :
// celle de la cagnotte. Rend STATUT_ECHEC si une sauvegarde a échoué pendant l'exécution.
int lancerBorne(int inactivite, RegleCagnotte regle);

// Ce que le client d'une borne apprend de son passage en caisse : ce qui n'a pas pu être
// enregistré (registre : faux si sa cagnotte ne l'a pas été), puis le numéro de sa commande
// (ECHEC_FICHIER : ratée), ce qu'il reste à régler au comptoir et la cagnotte qu'elle lui a
// gagnée ; ou, sans le choix 9 (commande faux), que son panier de nbLignes n'est pas commandé.
void annoncerPassage(bool registre, bool commande, int nbLignes, const Commande& passee,
                     int numero);
