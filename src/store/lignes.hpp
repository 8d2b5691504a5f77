// Les copies et ajouts de lignes communs aux deux tables (usage interne au stockage).
#pragma once

#include "store/store.hpp"

#include <algorithm>
#include <span>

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
