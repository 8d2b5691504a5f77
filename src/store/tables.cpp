// Les règles des tables, communes aux menus et aux sauvegardes : ajouter, retirer, modifier
// une ligne, noter une modification, chercher une valeur.
#include "store/lignes.hpp"
#include "store/store.hpp"

#include <algorithm>

void noterEdition(JournalArticles& journal, Edition edition, const LigneArticle& ligne)
{
    if (journal.nb >= CAPACITE_JOURNAL) {
        journal.deborde = true;
        return;
    }
    journal.edition[journal.nb] = edition;
    journal.ligne[journal.nb] = ligne;
    ++journal.nb;
}

int ajouterLigneArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                        std::span<float> prix, int& nb, int capacite, const LigneArticle& ligne)
{
    return ajouterLigne(ColonnesArticles{ref, poids, volume, prix}, nb, capacite, ligne);
}

void retirerLigneArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                         std::span<float> prix, int& nb, int index)
{
    ColonnesArticles vue{ref, poids, volume, prix};
    if (index < 0 || index >= nb || nb > vue.hauteur()) {
        return;
    }
    for (int i = index; i + 1 < nb; ++i) {
        vue.poser(i, vue.ligne(i + 1));
    }
    --nb;
}

void modifierLigneArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                          std::span<float> prix, int index, const LigneArticle& nouvelle)
{
    ColonnesArticles vue{ref, poids, volume, prix};
    LigneArticle l = nouvelle;
    l.ref = vue.ligne(index).ref; // la référence reste
    vue.poser(index, l);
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

int ajouterLigneClient(std::span<int> numClient, std::span<float> cagnotte, std::span<int> etat,
                       int& nb, int capacite, const LigneClient& ligne)
{
    return ajouterLigne(ColonnesClients{numClient, cagnotte, etat}, nb, capacite, ligne);
}

// Même recherche que dans le catalogue, sur la colonne des numéros.
int trouver_index_client(int valeur, std::span<const int> colonne, int nb)
{
    return trouver_index_article(valeur, colonne, nb);
}
