// Lecture des nombres, caractère par caractère, au clavier comme dans les fichiers de données.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>

// Issues d'une lecture.
constexpr int LECTURE_OK = 0;
constexpr int LECTURE_ECHEC = -1; // le texte rencontré n'est pas un nombre lisible
constexpr int FIN_ENTREE = -3;    // plus rien à lire : toute opération en cours est abandonnée

// Un flux de caractères lu un à un, avec les quelques caractères rendus après coup
// (au plus trois : « 1e+ » devant un caractère qui n'est pas un chiffre).
struct Flux {
    std::FILE* fichier = nullptr;
    const char* texte = nullptr; // ou un texte en mémoire, lu de debut à longueur
    std::size_t longueur = 0;
    std::size_t position = 0;
    std::array<int, 4> rendus{};
    int nbRendus = 0;
    bool fin = false;      // fin du fichier atteinte : elle le reste
    bool console = false;  // le clavier : sortie vidée avant chaque lecture, réels finis seuls
    bool terminal = false; // le clavier est un terminal : sa fin (Ctrl-D) finit la ligne
    bool sansControles = false; // les caractères de contrôle tapés (Ctrl-S…) ne sont pas lus
};

Flux ouvrirFlux(std::FILE* fichier, bool console) noexcept;
// Un texte déjà en mémoire (une ligne d'un journal), lu comme un fichier.
Flux ouvrirTexte(const char* texte, std::size_t longueur) noexcept;

int lireCaractere(Flux& flux);
void rendreCaractere(Flux& flux, int c);

// Conversions à la manière de %d et %f : blancs sautés, signe facultatif, plus long nombre
// possible. Sur échec, le texte qui ne forme pas un nombre reste dans le flux ; un entier
// hors 32 bits est consommé et compte comme un échec, comme au clavier un réel non fini.
// Dans un fichier, comme pour %f, un réel trop grand vaut l'infini, et « inf » et « nan »
// sont des nombres.
int convertirEntier(Flux& flux, int& valeur);
int convertirReel(Flux& flux, float& valeur);
