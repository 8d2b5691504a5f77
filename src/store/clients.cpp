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

int lireClients(std::FILE* fichier, std::span<int> numClient, std::span<float> cagnotte,
                std::span<int> etat, int capacite, bool signaler, bool& aConserver)
{
    std::size_t plusPetite = std::min({numClient.size(), cagnotte.size(), etat.size()});
    capacite = std::clamp(capacite, 0, static_cast<int>(plusPetite));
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
    return lireEnregistrements(fichier, CHEMIN_CLIENTS, capacite, signaler, aConserver, lire,
                               ranger);
}

} // namespace

int charger_clients(std::span<int> numClient, std::span<float> cagnotte, std::span<int> etat,
                    int capacite)
{
    std::FILE* fichier = ouvrirEnLecture(CHEMIN_CLIENTS);
    if (fichier == nullptr) {
        afficherErreurSysteme("fopen");
        return ECHEC_FICHIER;
    }
    bool aConserver = false; // la sauvegarde le saura en relisant le fichier
    return lireClients(fichier, numClient, cagnotte, etat, capacite, true, aConserver);
}

int relire_clients(TableClients& actuel, Relecture& relecture)
{
    std::FILE* fichier = nullptr;
    if (!commencerRelecture(relecture, CHEMIN_CLIENTS, fichier)) {
        afficherErreurSysteme("fopen");
        return ECHEC_FICHIER;
    }
    actuel.nb = 0;
    if (fichier != nullptr) {
        actuel.nb = lireClients(fichier, actuel.numClient, actuel.cagnotte, actuel.etat,
                                CAPACITE_TABLE, false, relecture.aConserver);
    }
    return actuel.nb;
}

int sauvegarde_clients(std::span<const int> numClient, std::span<const float> cagnotte,
                       std::span<const int> etat, int nb, Relecture& relecture)
{
    std::size_t plusPetite = std::min({numClient.size(), cagnotte.size(), etat.size()});
    nb = std::clamp(nb, 0, static_cast<int>(plusPetite));
    EcritureSure ecriture;
    if (!commencerEcriture(relecture, ecriture, CHEMIN_CLIENTS)) {
        afficherErreurSysteme("fopen");
        return ECHEC_FICHIER;
    }
    for (int i = 0; i < nb; ++i) {
        std::fprintf(ecriture.fichier, "%d %.2f %d\n", numClient[i],
                     static_cast<double>(cagnotte[i]), etat[i]);
    }
    if (!terminerEcriture(relecture, ecriture, CHEMIN_CLIENTS)) {
        afficherErreurSysteme("fopen");
        return ECHEC_FICHIER;
    }
    return 0;
}

bool ajouterAuRegistre(TableClients& registre, int numClient, float cagnotte, int etat)
{
    if (registre.nb >= CAPACITE_TABLE) {
        afficherErreur("Registre plein : le client %d n'a pas pu être enregistré.\n", numClient);
        return false;
    }
    registre.numClient[registre.nb] = numClient;
    registre.cagnotte[registre.nb] = cagnotte;
    registre.etat[registre.nb] = etat;
    ++registre.nb;
    return true;
}

// Même recherche que dans le catalogue, sur la colonne des numéros.
int trouver_index_client(int valeur, std::span<const int> colonne, int nb)
{
    return trouver_index_article(valeur, colonne, nb);
}
