// Outils communs aux deux fichiers de données (usage interne au stockage).
#pragma once

#include "console/console.hpp"

#include <array>
#include <cerrno>
#include <cstdio>

// Une écriture qui remplace un fichier d'un seul coup : tout est écrit dans un fichier
// temporaire voisin, qui ne prend la place de l'ancien qu'une fois écrit et fermé sans erreur.
struct EcritureSure {
    std::FILE* fichier = nullptr;
    const char* chemin = nullptr;
    std::array<char, 64> temporaire{};
};

// Faux si le fichier temporaire ne s'ouvre pas (errno dit pourquoi).
bool commencerEcriture(EcritureSure& ecriture, const char* chemin);

// Rend 0 quand le nouveau contenu a pris la place de l'ancien ; sinon -1, errno dit
// pourquoi, l'ancien fichier est intact et le temporaire effacé. Avec conserverAncien,
// l'ancien contenu est d'abord copié dans chemin.bak.
int terminerEcriture(EcritureSure& ecriture, bool conserverAncien);

// Fin d'un chargement : avertit si le fichier n'a pas été lu jusqu'au bout pour une autre
// raison que la table pleine. Rend vrai quand le fichier garde du contenu non chargé.
bool conclureChargement(std::FILE* fichier, const char* chemin, int nbLus, bool illisible,
                        bool plein);

// Charge le fichier chemin, enregistrement après enregistrement : lire(flux) lit le suivant
// et rend LECTURE_OK, FIN_ENTREE s'il ne reste que des blancs, LECTURE_ECHEC sinon ;
// ranger(i) le range dans la ligne i. Rend le nombre de lignes rangées, ou -1 si le fichier
// ne s'ouvre pas. aConserver dit si le fichier garde du contenu que la table n'a pas pris.
template <typename Lire, typename Ranger>
int chargerEnregistrements(const char* chemin, int capacite, bool& aConserver, Lire lire,
                           Ranger ranger)
{
    std::FILE* fichier = std::fopen(chemin, "r");
    if (fichier == nullptr) {
        int erreur = errno;
        afficherErreurSysteme("fopen");
        // Un fichier présent mais illisible ne doit pas être écrasé sans copie.
        aConserver = erreur != ENOENT;
        return -1;
    }
    Flux flux = ouvrirFlux(fichier, false);
    int nbLus = 0;
    int issue = lire(flux);
    while (issue == LECTURE_OK && nbLus < capacite) {
        ranger(nbLus);
        ++nbLus;
        issue = lire(flux);
    }
    bool plein = issue == LECTURE_OK;
    if (plein) {
        afficherErreur("Tableau plein");
    }
    aConserver = conclureChargement(fichier, chemin, nbLus, issue == LECTURE_ECHEC, plein);
    return nbLus;
}
