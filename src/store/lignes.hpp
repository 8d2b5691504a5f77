// Les colonnes d'une table vues ligne à ligne (usage interne au stockage) : le seul endroit,
// avec le format de chaque fichier, qui nomme toutes les colonnes.
#pragma once

#include "store/store.hpp"

#include <algorithm>
#include <span>

// Les colonnes du catalogue ; Entier et Reel sont const pour une vue en lecture seule.
template <typename Entier, typename Reel>
struct VueArticles {
    std::span<Entier> ref;
    std::span<Reel> poids;
    std::span<Reel> volume;
    std::span<Reel> prix;

    // Le nombre de lignes que toutes les colonnes ont.
    [[nodiscard]] int hauteur() const
    {
        return static_cast<int>(std::min({ref.size(), poids.size(), volume.size(), prix.size()}));
    }
    [[nodiscard]] LigneArticle ligne(int i) const { return {ref[i], poids[i], volume[i], prix[i]}; }
    void poser(int i, const LigneArticle& l) const
    {
        ref[i] = l.ref;
        poids[i] = l.poids;
        volume[i] = l.volume;
        prix[i] = l.prix;
    }
};

template <typename Entier, typename Reel>
struct VueClients {
    std::span<Entier> numClient;
    std::span<Reel> cagnotte;
    std::span<Entier> etat;

    [[nodiscard]] int hauteur() const
    {
        return static_cast<int>(std::min({numClient.size(), cagnotte.size(), etat.size()}));
    }
    [[nodiscard]] LigneClient ligne(int i) const { return {numClient[i], cagnotte[i], etat[i]}; }
    void poser(int i, const LigneClient& l) const
    {
        numClient[i] = l.numClient;
        cagnotte[i] = l.cagnotte;
        etat[i] = l.etat;
    }
};

using ColonnesArticles = VueArticles<int, float>;
using ArticlesLus = VueArticles<const int, const float>;
using ColonnesClients = VueClients<int, float>;
using ClientsLus = VueClients<const int, const float>;

inline ColonnesArticles colonnes(TableArticles& t)
{
    return {t.ref, t.poids, t.volume, t.prix};
}

inline ColonnesClients colonnes(TableClients& t)
{
    return {t.numClient, t.cagnotte, t.etat};
}

inline ArticlesLus colonnes(const TableArticles& t)
{
    return {t.ref, t.poids, t.volume, t.prix};
}

inline ClientsLus colonnes(const TableClients& t)
{
    return {t.numClient, t.cagnotte, t.etat};
}

// Les nb premières lignes de source dans la table, au plus autant qu'elles en ont toutes.
template <typename Vue, typename Table>
void copierLignes(const Vue& source, int nb, Table& table)
{
    table.nb = std::clamp(nb, 0, std::min(CAPACITE_TABLE, source.hauteur()));
    auto cible = colonnes(table);
    for (int i = 0; i < table.nb; ++i) {
        cible.poser(i, source.ligne(i));
    }
}

// L'ajout d'une ligne à la fin, commun aux deux tables : rend 0, ou TABLE_PLEINE.
template <typename Vue, typename Ligne>
int ajouterLigne(const Vue& vue, int& nb, int capacite, const Ligne& ligne)
{
    if (nb < 0 || nb >= capacite || nb >= vue.hauteur()) {
        return TABLE_PLEINE;
    }
    vue.poser(nb, ligne);
    ++nb;
    return 0;
}
