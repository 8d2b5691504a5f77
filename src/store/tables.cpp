// Les règles des tables, communes aux menus et aux sauvegardes : ajouter, retirer, modifier
// une ligne, la règle de la cagnotte, chercher une valeur.
#include "store/changements.hpp"
#include "store/lignes.hpp"
#include "store/store.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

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

void modifierChampsArticle(const ColonnesArticles& table, int index, const LigneArticle& nouvelle,
                           unsigned champs)
{
    if ((champs & CHAMP_POIDS) != 0U) {
        table.poids[index] = nouvelle.poids;
    }
    if ((champs & CHAMP_VOLUME) != 0U) {
        table.volume[index] = nouvelle.volume;
    }
    if ((champs & CHAMP_PRIX) != 0U) {
        table.prix[index] = nouvelle.prix;
    }
}

Deduction deduire_cagnotte(int numClient, std::span<const int> numClients,
                           std::span<float> cagnottes, int nbClients, float montant)
{
    int ligne = trouver_index_client(numClient, numClients, nbClients);
    if (ligne == INTROUVABLE) {
        return Deduction::ClientAbsent;
    }
    if (cagnottes[ligne] < montant) {
        return Deduction::Insuffisante;
    }
    cagnottes[ligne] -= montant;
    return Deduction::Faite;
}

// L'arrondi d'un crédit qui sortirait des flottants serait indéfini ; une cagnotte déjà
// infinie ou indéterminée dans le fichier le reste.
bool cagnotte_creditee(float cagnotte, float montant, float& resultat)
{
    double somme = static_cast<double>(cagnotte) + static_cast<double>(montant) * TAUX_CAGNOTTE;
    if (std::isfinite(cagnotte) && !(std::fabs(somme) <= static_cast<double>(FLT_MAX))) {
        return false;
    }
    resultat = static_cast<float>(somme);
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
