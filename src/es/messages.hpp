// Messages : la sortie standard vidée à temps, et les erreurs écrites dans l'ordre du dialogue.
#pragma once

#include <array>

// Statuts de fin, que rendent les interfaces et le programme.
constexpr int STATUT_REUSSI = 0;
constexpr int STATUT_ECHEC = 1; // une sauvegarde ratée, ou une sortie qui n'a pas pu s'écrire
constexpr int STATUT_USAGE = 2; // une ligne de commande incorrecte

// Vide la sortie standard ; faux si elle n'a pas pu s'écrire, dont la première raison est
// gardée pour raisonEchecSortie. errno est préservé.
bool viderSortie();
int raisonEchecSortie();
// Note la sortie standard perdue sans qu'une écriture ait échoué (un tube dont le lecteur
// est parti), de raison erreur ; sortiePerdue dit si elle l'est, de l'une ou l'autre façon.
void perdreSortie(int erreur);
bool sortiePerdue();

// Un nombre à deux décimales à la française (« 29,87 ») et un montant en euros (« 29,87 € »,
// « -25,00 € »), pour les écrans du magasin lui-même ; ceux du dialogue d'origine gardent
// leur point.
using Euros = std::array<char, 48>;
Euros enDecimales(double nombre);
Euros enEuros(double montant);

// La raison d'un échec système dans les messages du magasin lui-même : en français pour les
// cas ordinaires (accès refusé, disque plein, fichier absent, système de fichiers en lecture
// seule, erreur d'entrée-sortie, EPROTO : un fichier d'un format inconnu, EBADMSG : un journal
// qui ne suit pas sa tête, EDOM : un jour clos), sinon le texte du système. Les lignes « fopen: … »
// du dialogue d'origine gardent celui du système.
const char* raisonSysteme(int erreur);

// Écrit sur la sortie d'erreur, après avoir vidé la sortie standard pour garder l'ordre.
[[gnu::format(printf, 1, 2)]] void afficherErreur(const char* format, ...);
// Comme perror, avec le même ordre garanti.
void afficherErreurSysteme(const char* texte);
