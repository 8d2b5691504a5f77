// Outils communs aux deux fichiers de données (usage interne au stockage).
#pragma once

#include "console/console.hpp"
#include "store/store.hpp"

#include <array>
#include <cstdio>

constexpr int TAILLE_CHEMIN = 4096;

// Ouvre chemin en lecture s'il désigne un fichier ordinaire, sans jamais bloquer (une file
// FIFO n'attend pas d'écrivain) ; nullptr sinon, errno posé (EISDIR pour un dossier, EINVAL
// pour un autre fichier spécial).
std::FILE* ouvrirEnLecture(const char* chemin);

// Prend le verrou des sauvegardes et ouvre le fichier tel qu'il est : fichier reste nullptr
// s'il n'existe pas. Faux, errno posé et verrou rendu, si l'un ou l'autre est impossible.
bool commencerRelecture(Relecture& relecture, const char* chemin, std::FILE*& fichier);

void rendreVerrou(Relecture& relecture);

// Une écriture qui remplace un fichier d'un seul coup : tout est écrit dans un temporaire
// créé à côté du fichier visé, qui ne prend sa place qu'une fois écrit et mis sur disque.
struct EcritureSure {
    std::FILE* fichier = nullptr;
    std::array<char, TAILLE_CHEMIN> cible{}; // le fichier remplacé, lien suivi
    std::array<char, TAILLE_CHEMIN> temporaire{};
};

// Ouvre le temporaire de chemin sous le verrou de la relecture. Faux, errno posé et verrou
// rendu, s'il ne peut pas être créé.
bool commencerEcriture(Relecture& relecture, EcritureSure& ecriture, const char* chemin);

// Met le temporaire à la place du fichier, après avoir gardé l'ancien contenu en .bak si la
// relecture le demande, puis rend le verrou. Faux, errno posé, si l'ancien fichier a dû
// rester tel quel ; le temporaire est alors effacé.
bool terminerEcriture(Relecture& relecture, EcritureSure& ecriture, const char* chemin);

// Fin d'une lecture : ferme le fichier et rend vrai s'il garde du contenu que la table n'a
// pas pris ; avec signaler, avertit s'il n'a pas été lu jusqu'au bout faute de pouvoir lire.
bool conclureLecture(std::FILE* fichier, const char* chemin, int nbLus, bool illisible, bool plein,
                     bool signaler);

// Lit le fichier enregistrement après enregistrement : lire(flux) lit le suivant et rend
// LECTURE_OK, FIN_ENTREE s'il ne reste que des blancs, LECTURE_ECHEC sinon ; ranger(i) le
// range dans la ligne i. Ferme le fichier et rend le nombre de lignes rangées ; aConserver
// dit si le fichier garde du contenu que la table n'a pas pris.
template <typename Lire, typename Ranger>
int lireEnregistrements(std::FILE* fichier, const char* chemin, int capacite, bool signaler,
                        bool& aConserver, Lire lire, Ranger ranger)
{
    Flux flux = ouvrirFlux(fichier, false);
    int nbLus = 0;
    int issue = lire(flux);
    while (issue == LECTURE_OK && nbLus < capacite) {
        ranger(nbLus);
        ++nbLus;
        issue = lire(flux);
    }
    bool plein = issue == LECTURE_OK;
    if (plein && signaler) {
        afficherErreur("Tableau plein");
    }
    aConserver = conclureLecture(fichier, chemin, nbLus, issue == LECTURE_ECHEC, plein, signaler);
    return nbLus;
}
