// Le catalogue et son fichier donnee/articles.txt.
//
// Une ligne par article, dans l'ordre des lignes de la table : une tabulation, une espace,
// la référence, une tabulation, deux espaces, le poids, une tabulation, une espace, le
// volume, une tabulation, une espace, le prix, un saut de ligne ; les réels à deux
// décimales. À la lecture, le fichier est une suite d'enregistrements « entier réel réel
// réel » séparés par des blancs quelconques, sauts de ligne compris ; la lecture s'arrête
// au premier enregistrement incomplet, ou à la table pleine. Un fichier qui n'a pas été lu
// jusqu'au bout est copié dans donnee/articles.txt.bak avant d'être remplacé.
#include "console/console.hpp"
#include "store/fichier.hpp"
#include "store/store.hpp"

#include <algorithm>

namespace {

// Vrai quand le fichier garde du contenu que la table n'a pas chargé.
bool articlesAConserver = false;

int capaciteUtilisable(int capacite, std::span<int> ref, std::span<float> poids,
                       std::span<float> volume, std::span<float> prix)
{
    std::size_t plusPetite = std::min({ref.size(), poids.size(), volume.size(), prix.size()});
    return std::clamp(capacite, 0, static_cast<int>(plusPetite));
}

} // namespace

int chargementArticles(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                       std::span<float> prix, int capacite)
{
    int r = 0;
    float p = 0.0F;
    float v = 0.0F;
    float px = 0.0F;
    auto lire = [&](Flux& flux) {
        int issue = convertirEntier(flux, r);
        if (issue != LECTURE_OK) {
            return issue;
        }
        bool complet = convertirReel(flux, p) == LECTURE_OK &&
                       convertirReel(flux, v) == LECTURE_OK &&
                       convertirReel(flux, px) == LECTURE_OK;
        return complet ? LECTURE_OK : LECTURE_ECHEC;
    };
    auto ranger = [&](int i) {
        ref[i] = r;
        poids[i] = p;
        volume[i] = v;
        prix[i] = px;
    };
    return chargerEnregistrements(CHEMIN_ARTICLES,
                                  capaciteUtilisable(capacite, ref, poids, volume, prix),
                                  articlesAConserver, lire, ranger);
}

int sauvegardArticles(std::span<const int> ref, std::span<const float> poids,
                      std::span<const float> volume, std::span<const float> prix, int nb)
{
    std::size_t plusPetite = std::min({ref.size(), poids.size(), volume.size(), prix.size()});
    nb = std::clamp(nb, 0, static_cast<int>(plusPetite));
    EcritureSure ecriture;
    if (!commencerEcriture(ecriture, CHEMIN_ARTICLES)) {
        afficherErreur("\n Problème ouverture ficher\n");
        return ECHEC_FICHIER;
    }
    for (int i = 0; i < nb; ++i) {
        std::fprintf(ecriture.fichier, "\t %d\t  %.2f\t %.2f\t %.2f\n", ref[i],
                     static_cast<double>(poids[i]), static_cast<double>(volume[i]),
                     static_cast<double>(prix[i]));
    }
    if (terminerEcriture(ecriture, articlesAConserver) != 0) {
        afficherErreur("\n Problème ouverture ficher\n");
        return ECHEC_FICHIER;
    }
    articlesAConserver = false;
    return 0;
}

int trouver_index_article(int valeur, std::span<const int> colonne, int nb)
{
    nb = std::clamp(nb, 0, static_cast<int>(colonne.size()));
    for (int i = 0; i < nb; ++i) {
        if (colonne[i] == valeur) {
            return i;
        }
    }
    return INTROUVABLE;
}
