// Le registre des clients et son fichier donnee/client.txt.
//
// Une ligne par client, dans l'ordre des lignes de la table : le numéro, une espace, la
// cagnotte à deux décimales, une espace, l'état, un saut de ligne. À la lecture, le fichier
// est une suite d'enregistrements « entier réel entier » séparés par des blancs quelconques ;
// la lecture s'arrête au premier enregistrement incomplet, ou à la table pleine. Un fichier
// qui n'a pas été lu jusqu'au bout est copié dans donnee/client.txt.bak avant d'être remplacé.
#include "console/console.hpp"
#include "store/fichier.hpp"
#include "store/store.hpp"

#include <algorithm>

namespace {

// Vrai quand le fichier garde du contenu que la table n'a pas chargé.
bool clientsAConserver = false;

} // namespace

int charger_clients(std::span<int> numClient, std::span<float> cagnotte, std::span<int> etat,
                    int capacite)
{
    int n = 0;
    float c = 0.0F;
    int e = 0;
    auto lire = [&](Flux& flux) {
        int issue = convertirEntier(flux, n);
        if (issue != LECTURE_OK) {
            return issue;
        }
        bool complet =
            convertirReel(flux, c) == LECTURE_OK && convertirEntier(flux, e) == LECTURE_OK;
        return complet ? LECTURE_OK : LECTURE_ECHEC;
    };
    auto ranger = [&](int i) {
        numClient[i] = n;
        cagnotte[i] = c;
        etat[i] = e;
    };
    std::size_t plusPetite = std::min({numClient.size(), cagnotte.size(), etat.size()});
    capacite = std::clamp(capacite, 0, static_cast<int>(plusPetite));
    return chargerEnregistrements(CHEMIN_CLIENTS, capacite, clientsAConserver, lire, ranger);
}

int sauvegarde_clients(std::span<const int> numClient, std::span<const float> cagnotte,
                       std::span<const int> etat, int nb)
{
    std::size_t plusPetite = std::min({numClient.size(), cagnotte.size(), etat.size()});
    nb = std::clamp(nb, 0, static_cast<int>(plusPetite));
    EcritureSure ecriture;
    if (!commencerEcriture(ecriture, CHEMIN_CLIENTS)) {
        afficherErreurSysteme("fopen");
        return ECHEC_FICHIER;
    }
    for (int i = 0; i < nb; ++i) {
        std::fprintf(ecriture.fichier, "%d %.2f %d\n", numClient[i],
                     static_cast<double>(cagnotte[i]), etat[i]);
    }
    if (terminerEcriture(ecriture, clientsAConserver) != 0) {
        afficherErreurSysteme("fopen");
        return ECHEC_FICHIER;
    }
    clientsAConserver = false;
    return 0;
}

// Même recherche que dans le catalogue, sur la colonne des numéros.
int trouver_index_client(int valeur, std::span<const int> colonne, int nb)
{
    return trouver_index_article(valeur, colonne, nb);
}
