// Le journal des commandes, donnee/commandes.txt : une ligne par passage en caisse, ajoutée
// sous le verrou des sauvegardes, jamais réécrite ; et la lecture de ses lignes.
#pragma once

#include "store/store.hpp"

#include <array>
#include <cstddef>
#include <cstdio>

constexpr const char* CHEMIN_COMMANDES = "donnee/commandes.txt";
// La première ligne d'un journal neuf : son format. Un journal sans elle (écrit avant qu'elle
// existe) est au format 1 ; un journal au format 1 reçoit la chaîne à sa suite.
constexpr const char* ENTETE_JOURNAL = "# magasin : journal des commandes, format 2";
constexpr const char* ENTETE_JOURNAL_1 = "# magasin : journal des commandes, format 1";
constexpr int TAILLE_DATE = 32;

// Une ligne du panier telle que la commande la garde : la quantité, et les valeurs unitaires
// de l'article dans le catalogue de la séance.
struct LigneCommande {
    int ref = 0;
    int quantite = 0;
    float poids = 0.0F;
    float volume = 0.0F;
    float prix = 0.0F;
};

struct Commande {
    int numero = 0;                       // donné par l'ajout au journal
    std::array<char, TAILLE_DATE> date{}; // heure locale de l'ajout, AAAA-MM-JJTHH:MM:SS+hhmm
    int numClient = 0;
    float total = 0.0F; // le prix total à payer du récapitulatif
    // Les crédits de la séance et la déduction tels qu'ils ont atteint le registre, au centime
    // de ce qu'il écrit : sa cagnotte après la commande est celle d'avant, plus le crédit,
    // moins la déduction.
    double credit = 0.0;
    double deduit = 0.0;
    std::array<LigneCommande, CAPACITE_TABLE> lignes{};
    int nb = 0;
    // Prise sous la règle du paiement : sa cagnotte se gagne au comptoir, quand elle est payée
    // (le mot « paiement » après ses lignes).
    bool paiement = false;
};

// Les champs que le journal donnerait à commande après son numéro et sa date (le client, le
// nombre de lignes, le total, le crédit, la déduction, puis chaque ligne), pour la dire
// quand elle n'a pas pu y entrer ; le texte vit jusqu'à l'appel suivant.
const char* detailCommande(const Commande& commande);

// Vrai si la ligne (sans son saut de ligne) est une ligne d'en-tête (« # … ») ; connu dit si
// c'est celle d'un format que ce programme lit.
bool enteteJournal(const char* ligne, std::size_t longueur, bool& connu);

// Lit une ligne du journal (sans son saut de ligne). Faux si elle n'est pas au format.
bool lireCommande(const char* ligne, std::size_t longueur, Commande& commande);

// Vrai si la ligne, numérotée, est datée du jour donné (AAAA-MM-JJ) : de quoi passer les
// autres jours sans les lire.
bool commandeDuJour(const char* ligne, std::size_t longueur, const char* jour);

// L'heure locale de maintenant, AAAA-MM-JJTHH:MM:SS+hhmm, comme le journal date ses
// enregistrements.
void dater(std::array<char, TAILLE_DATE>& date);

// Vrai si texte est une date AAAA-MM-JJ du calendrier (le 29 février des seules années
// bissextiles).
bool jourValide(const char* texte);

// Ouvre le journal en lecture, par la règle des liens des fichiers de données ; nullptr,
// errno posé (ENOENT : pas encore de commande).
std::FILE* ouvrirCommandes();
