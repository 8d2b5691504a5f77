// La liste des commandes pour le comptoir : celles d'un jour, puis, à la demande, chaque
// nouvelle commande dès qu'elle arrive au journal.
#pragma once

#include "store/comptoir.hpp"

// Liste les commandes du jour donné (AAAA-MM-JJ) dans l'ordre du journal, avec le total du
// jour ; avec suivre, attend ensuite chaque nouvelle commande et la liste à son tour, jusqu'à
// Ctrl-C ou un signal de fin. Rend le statut de fin : STATUT_ECHEC si une ligne du journal
// n'a pas pu être lue, ou le journal pas ouvert.
int listerCommandes(const char* jour, bool suivre);
// L'écran des clients : les numéros des commandes prêtes, en grands chiffres, tenus à jour
// jusqu'à Ctrl-C ou un signal de fin ; une commande remise ou annulée en disparaît.
int afficherPretes();

// Un montant exact, à la française : « 1234,56 € », dans e.
using EurosExacts = std::array<char, sizeof(TexteMontant) + 8>;
const char* enEurosExacts(const Montant& m, EurosExacts& e);

// La vie d'une commande et le mot d'une étape (moyen de paiement, motif), dits au comptoir.
const char* direVie(Vie vie);
const char* direMot(const char* mot);

constexpr int TAILLE_JOUR = 11; // AAAA-MM-JJ et son zéro final

// Le jour d'aujourd'hui, heure locale, AAAA-MM-JJ, dans jour (au moins TAILLE_JOUR).
void aujourdhui(char* jour, int taille);
