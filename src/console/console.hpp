// Console : choix de l'interface, lecture des nombres (saisis ou lus dans un fichier)
// et messages d'erreur.
#pragma once

#include <array>
#include <cstdio>

// Issues d'une lecture.
constexpr int LECTURE_OK = 0;
constexpr int LECTURE_ECHEC = -1; // le texte rencontré n'est pas un nombre lisible
constexpr int FIN_ENTREE = -3;    // plus rien à lire : toute opération en cours est abandonnée

// Statuts de fin du programme.
constexpr int STATUT_REUSSI = 0;
constexpr int STATUT_ECHEC = 1; // une sauvegarde ratée, ou une sortie qui n'a pas pu s'écrire
constexpr int STATUT_USAGE = 2; // une ligne de commande incorrecte

enum class Variante { A, B }; // B jette le reste de la ligne après la valeur acceptée

// Un flux de caractères lu un à un, avec les quelques caractères rendus après coup
// (au plus trois : « 1e+ » devant un caractère qui n'est pas un chiffre).
struct Flux {
    std::FILE* fichier = nullptr;
    std::array<int, 4> rendus{};
    int nbRendus = 0;
    bool fin = false;      // fin du fichier atteinte : elle le reste
    bool console = false;  // le clavier : sortie vidée avant chaque lecture, réels finis seuls
    bool terminal = false; // le clavier est un terminal : sa fin (Ctrl-D) finit la ligne
};

Flux ouvrirFlux(std::FILE* fichier, bool console) noexcept;
int lireCaractere(Flux& flux);
void rendreCaractere(Flux& flux, int c);

// Conversions à la manière de %d et %f : blancs sautés, signe facultatif, plus long nombre
// possible. Sur échec, le texte qui ne forme pas un nombre reste dans le flux ; un entier
// hors 32 bits est consommé et compte comme un échec, comme au clavier un réel non fini.
// Dans un fichier, comme pour %f, un réel trop grand vaut l'infini, et « inf » et « nan »
// sont des nombres.
int convertirEntier(Flux& flux, int& valeur);
int convertirReel(Flux& flux, float& valeur);

// Remplace l'entrée de la console (fuzzing) et oublie tout état de lecture.
void rebrancherEntree(std::FILE* fichier);
// Dit si l'entrée standard est un terminal.
void declarerEntreeTerminal(bool terminal);

void viderLigne();
int lireEntier(int& valeur);
int lireReel(float& valeur);

using VerifEntier = bool (*)(int);
using VerifReel = bool (*)(float);
using Relance = void (*)();

// Lecture validée : message d'erreur, ligne jetée et nouvelle lecture tant que la valeur
// est refusée ; relance, si elle est donnée, s'affiche après chaque message d'erreur.
// Rend LECTURE_OK ou FIN_ENTREE ; destination n'est écrite que sur LECTURE_OK.
int lireEntierValide(int& destination, VerifEntier verif, const char* message, Variante variante,
                     Relance relance = nullptr);
int lireReelValide(float& destination, VerifReel verif, const char* message, Variante variante);

bool entierQuelconque(int valeur);
bool entierStrictementPositif(int valeur);
bool choixMenuValide(int valeur);
bool choixInterfaceValide(int valeur);
bool reelStrictementPositif(float valeur);

// Vide la sortie standard ; faux si elle n'a pas pu s'écrire, dont la première raison est
// gardée pour raisonEchecSortie. errno est préservé.
bool viderSortie();
int raisonEchecSortie();

// Écrit sur la sortie d'erreur, après avoir vidé la sortie standard pour garder l'ordre.
[[gnu::format(printf, 1, 2)]] void afficherErreur(const char* format, ...);
// Comme perror, avec le même ordre garanti.
void afficherErreurSysteme(const char* texte);

// Rend 1 ou 2, ou FIN_ENTREE quand l'entrée se termine avant un choix valide.
int choixInterface();

constexpr int INTERFACE_A_DEMANDER = 0;
constexpr int INTERFACE_RESPONSABLE = 1;
constexpr int INTERFACE_CLIENT = 2;

// Toute une exécution du programme : l'interface donnée, ou celle que l'utilisateur choisit.
// Rend le statut de fin.
int lancerMagasin(int interface = INTERFACE_A_DEMANDER);

// Le statut de fin, STATUT_ECHEC si la sortie standard n'a pas pu s'écrire en entier (tube
// fermé, disque plein), ce qui est alors dit sur la sortie d'erreur.
int statutApresSortie(int statut);

// Le programme : ses options, puis les signaux et une exécution. Rend le statut de fin.
int demarrer(int argc, char** argv);

// Vrai quand un signal de fin (SIGHUP, SIGTERM) est arrivé : l'entrée est alors finie.
bool finDemandee();
// Vrai quand un signal de fin a trouvé une sortie bloquée, et l'a jetée.
bool sortieJetee();
