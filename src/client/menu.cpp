#include "client/client.hpp"
#include "console/console.hpp"

#include <algorithm>
#include <cstdio>

namespace {

// Le montant lu doit être un nombre fini et positif ou nul : un montant négatif
// augmenterait la cagnotte.
void proposer_deduction(const SessionClient& session, TableClients& clients)
{
    std::printf("Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour "
                "Non) : ");
    int reponse = 0;
    if (lireEntier(reponse) != LECTURE_OK || reponse != 1) {
        return;
    }
    std::printf("Entrez le montant à déduire de votre cagnotte : ");
    float montant = 0.0F;
    if (lireReel(montant) != LECTURE_OK || !(montant >= 0.0F)) {
        std::printf("Montant invalide. Impossible de déduire la cagnotte.\n");
        return;
    }
    if (deduire_cagnotte(session.numClient, clients.numClient, clients.cagnotte, clients.nb,
                         montant) == DEDUCTION_FAITE) {
        std::printf("Le montant a été déduit de votre cagnotte.\n");
    }
}

void passer_en_caisse(const SessionClient& session, TableClients& clients)
{
    proposer_deduction(session, clients);
    sauvegarde_clients(clients.numClient, clients.cagnotte, clients.etat, clients.nb);
    std::printf("Au revoir !\n");
}

// Exécute un choix du menu autre que 9 ; rend FIN_ENTREE si l'entrée s'est terminée.
int executer_choix(int choix, const SessionClient& session, const TableArticles& articles,
                   TableClients& clients, Panier& panier)
{
    switch (choix) {
    case 1:
        affiche_recap_panier(panier.refs, panier.quantites, panier.nb, articles.ref, articles.poids,
                             articles.volume, articles.prix, clients.numClient, clients.cagnotte,
                             clients.nb, session.volumeDisponible, session.chargeMax,
                             session.numClient);
        return LECTURE_OK;
    case 2:
        return ajouter_article_au_panier(session.numClient, session.volumeDisponible,
                                         session.chargeMax, session.budget, articles.ref,
                                         articles.poids, articles.volume, articles.prix,
                                         articles.nb, clients.numClient, clients.cagnotte,
                                         clients.nb, panier.refs, panier.quantites, panier.nb);
    case 3:
        return supprimer_article_du_panier(panier.refs, panier.quantites, panier.nb);
    case 4:
        return modifier_quantite_article_panier(panier.refs, panier.quantites, panier.nb);
    case 5:
        reinitialiser_panier(panier.refs, panier.quantites, panier.nb);
        return LECTURE_OK;
    default:
        std::printf("Veuillez entrer un choix valide !\n");
        return LECTURE_OK;
    }
}

} // namespace

void affiche_client()
{
    std::printf("\n");
    std::printf("+-------------+\n");
    std::printf("|| Bonjour ! ||\n");
    std::printf("+-------------+\n");
    std::printf("\n");
    std::printf("+----------------------------------------------------------------+\n");
    std::printf("|| Que voulez-vous faire ?\t\t\t\t\t||\n");
    std::printf("||\t1 : Afficher le récapitulatif du panier.\t \t||\n");
    std::printf("||\t2 : Ajouter un article au panier.   \t\t\t||\n");
    std::printf("||\t3 : Supprimer un article du panier. \t\t\t||\n");
    std::printf("||\t4 : Modifier la quantité d'un article du panier. \t||\n");
    std::printf("||\t5 : Réinitialiser le panier.\t\t\t\t||\n");
    std::printf("||\t9 : Quitter.\t\t\t\t\t\t||\n");
    std::printf("+----------------------------------------------------------------+\n");
}

int menu_client(int& choix)
{
    affiche_client();
    std::printf("Vous choisissez: ");
    return lireEntierValide(choix, choixMenuValide,
                            "ERREUR : Veuillez entrer un choix valide : ", Variante::A);
}

int deduire_cagnotte(int numClient, std::span<const int> numClients, std::span<float> cagnottes,
                     int nbClients, float montant)
{
    int ligne = trouver_index_client(numClient, numClients, nbClients);
    if (ligne == INTROUVABLE) {
        std::printf("Client non trouvé. Impossible de déduire la cagnotte.\n");
        return DEDUCTION_REFUSEE;
    }
    if (cagnottes[ligne] < montant) {
        std::printf("Cagnotte insuffisante. Impossible de déduire la cagnotte.\n");
        return DEDUCTION_REFUSEE;
    }
    cagnottes[ligne] -= montant;
    return DEDUCTION_FAITE;
}

// Tout l'état de la séance vit ici : tables, session et panier.
void global_client()
{
    TableArticles articles;
    TableClients clients;
    SessionClient session;
    Panier panier;
    panier.nb = 0;
    session.budget = BUDGET_AUCUN;
    articles.nb = std::max(0, chargementArticles(articles.ref, articles.poids, articles.volume,
                                                 articles.prix, CAPACITE_TABLE));
    clients.nb = std::max(
        0, charger_clients(clients.numClient, clients.cagnotte, clients.etat, CAPACITE_TABLE));
    if (configurer_session_client(clients.numClient, clients.etat, clients.nb, session.budget,
                                  session.volumeDisponible, session.chargeMax,
                                  session.numClient) != SESSION_ACCEPTEE) {
        return;
    }
    int choix = 0;
    while (menu_client(choix) == LECTURE_OK && choix != 9) {
        if (executer_choix(choix, session, articles, clients, panier) == FIN_ENTREE) {
            break;
        }
    }
    passer_en_caisse(session, clients);
}
