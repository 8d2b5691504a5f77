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

int ajouterLigneArticle(const ColonnesArticles& table, int& nb, int capacite,
                        const LigneArticle& ligne)
{
    return ajouterLigne(table, nb, capacite, ligne);
}

void retirerLigneArticle(const ColonnesArticles& table, int& nb, int index)
{
    if (index < 0 || index >= nb || nb > table.hauteur()) {
        return;
    }
    for (int i = index; i + 1 < nb; ++i) {
        table.poser(i, table.ligne(i + 1));
    }
    --nb;
}

void modifierLigneArticle(const ColonnesArticles& table, int index, const LigneArticle& nouvelle)
{
    LigneArticle l = nouvelle;
    l.ref = table.ligne(index).ref; // la référence reste
    table.poser(index, l);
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

int ajouterLigneClient(const ColonnesClients& table, int& nb, int capacite,
                       const LigneClient& ligne)
{
    return ajouterLigne(table, nb, capacite, ligne);
}

// Même recherche que dans le catalogue, sur la colonne des numéros.
int trouver_index_client(int valeur, std::span<const int> colonne, int nb)
{
    return trouver_index_article(valeur, colonne, nb);
}
