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

constexpr const char* ECHEC_ARTICLES = "\n Problème ouverture ficher\n";

int lireArticles(std::FILE* fichier, std::span<int> ref, std::span<float> poids,
                 std::span<float> volume, std::span<float> prix, int capacite, bool signaler,
                 bool& aConserver)
{
    std::size_t plusPetite = std::min({ref.size(), poids.size(), volume.size(), prix.size()});
    capacite = std::clamp(capacite, 0, static_cast<int>(plusPetite));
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
    return lireEnregistrements(fichier, CHEMIN_ARTICLES, capacite, signaler, aConserver, lire,
                               ranger);
}

} // namespace

int chargementArticles(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                       std::span<float> prix, int capacite)
{
    std::FILE* fichier = ouvrirEnLecture(CHEMIN_ARTICLES);
    if (fichier == nullptr) {
        afficherErreurSysteme("fopen");
        return ECHEC_FICHIER;
    }
    bool aConserver = false; // la sauvegarde le saura en relisant le fichier
    return lireArticles(fichier, ref, poids, volume, prix, capacite, true, aConserver);
}

int relireArticles(TableArticles& actuel, Relecture& relecture)
{
    std::FILE* fichier = nullptr;
    if (!commencerRelecture(relecture, CHEMIN_ARTICLES, fichier)) {
        afficherErreur("%s", ECHEC_ARTICLES);
        return ECHEC_FICHIER;
    }
    actuel.nb = 0;
    if (fichier != nullptr) {
        actuel.nb = lireArticles(fichier, actuel.ref, actuel.poids, actuel.volume, actuel.prix,
                                 CAPACITE_TABLE, false, relecture.aConserver);
    }
    return actuel.nb;
}

int sauvegardArticles(std::span<const int> ref, std::span<const float> poids,
                      std::span<const float> volume, std::span<const float> prix, int nb,
                      Relecture& relecture)
{
    std::size_t plusPetite = std::min({ref.size(), poids.size(), volume.size(), prix.size()});
    nb = std::clamp(nb, 0, static_cast<int>(plusPetite));
    EcritureSure ecriture;
    if (!commencerEcriture(relecture, ecriture, CHEMIN_ARTICLES)) {
        afficherErreur("%s", ECHEC_ARTICLES);
        return ECHEC_FICHIER;
    }
    for (int i = 0; i < nb; ++i) {
        std::fprintf(ecriture.fichier, "\t %d\t  %.2f\t %.2f\t %.2f\n", ref[i],
                     static_cast<double>(poids[i]), static_cast<double>(volume[i]),
                     static_cast<double>(prix[i]));
    }
    if (!terminerEcriture(relecture, ecriture, CHEMIN_ARTICLES)) {
        afficherErreur("%s", ECHEC_ARTICLES);
        return ECHEC_FICHIER;
    }
    return 0;
}

bool memesArticles(const TableArticles& a, const TableArticles& b)
{
    if (a.nb != b.nb) {
        return false;
    }
    for (int i = 0; i < a.nb; ++i) {
        if (a.ref[i] != b.ref[i] || a.poids[i] != b.poids[i] || a.volume[i] != b.volume[i] ||
            a.prix[i] != b.prix[i]) {
            return false;
        }
    }
    return true;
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
