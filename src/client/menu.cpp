// Interface client : le menu, sa boucle et le passage en caisse.
#include "client/client.hpp"
#include "es/messages.hpp"
#include "es/saisie.hpp"

#include <algorithm>
#include <cstdio>

namespace {

// La question de la caisse et son montant, lus avant de toucher au registre. Rend
// LECTURE_OK avec un montant à déduire, ou LECTURE_ECHEC. Le montant doit être un nombre
// fini et positif ou nul : un montant négatif augmenterait la cagnotte.
int demander_deduction(float& montant)
{
    std::printf("Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour "
                "Non) : ");
    int reponse = 0;
    if (lireEntier(reponse) != LECTURE_OK || reponse != 1) {
        return LECTURE_ECHEC;
    }
    std::printf("Entrez le montant à déduire de votre cagnotte : ");
    if (lireReel(montant) != LECTURE_OK || !(montant >= 0.0F)) {
        std::printf("Montant invalide. Impossible de déduire la cagnotte.\n");
        return LECTURE_ECHEC;
    }
    return LECTURE_OK;
}

// La ligne qui dit ce qu'il est advenu de la déduction ; la confirmation seulement si le
// registre qui la porte est enregistré.
void afficher_deduction(int issue, bool enregistre)
{
    if (issue == DEDUCTION_FAITE && enregistre) {
        std::printf("Le montant a été déduit de votre cagnotte.\n");
    } else if (issue == DEDUCTION_CLIENT_ABSENT) {
        std::printf("Client non trouvé. Impossible de déduire la cagnotte.\n");
    } else if (issue == DEDUCTION_INSUFFISANTE) {
        std::printf("Cagnotte insuffisante. Impossible de déduire la cagnotte.\n");
    }
}

// Le passage en caisse : la sauvegarde porte le changement de cagnotte de la séance sur le
// registre relu sous le verrou, et y fait la déduction, pour qu'une cagnotte ne puisse
// jamais être dépensée deux fois. Rend le statut de fin.
int passer_en_caisse(const SessionClient& session, const TableClients& clients, float chargee)
{
    ChangementsRegistre changements;
    changements.nbCharges = clients.nb;
    changements.ligneClient =
        trouver_index_client(session.numClient, clients.numClient, clients.nb);
    changements.cagnotteChargee = chargee;
    if (demander_deduction(changements.montant) == LECTURE_OK) {
        changements.deduction = deduire_cagnotte;
    }
    CompteRendu compteRendu;
    int issue = sauvegarde_clients(clients.numClient, clients.cagnotte, clients.etat, clients.nb,
                                   changements, compteRendu);
    rapporterFusion(compteRendu);
    afficher_deduction(compteRendu.deduction, issue != ECHEC_FICHIER);
    rapporterEcriture(compteRendu);
    std::printf("Au revoir !\n");
    return issue == 0 ? STATUT_REUSSI : STATUT_ECHEC;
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
        return DEDUCTION_CLIENT_ABSENT;
    }
    if (cagnottes[ligne] < montant) {
        return DEDUCTION_INSUFFISANTE;
    }
    cagnottes[ligne] -= montant;
    return DEDUCTION_FAITE;
}

int global_client()
{
    return seance_client(ReglesSeance{});
}

// Tout l'état de la séance vit ici : tables, session et panier.
int seance_client(const ReglesSeance& regles)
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
    if (identifier_client(clients.numClient, clients.etat, clients.nb, session.numClient) !=
        SESSION_ACCEPTEE) {
        return STATUT_REUSSI;
    }
    if (regles.seanceOuverte != nullptr) {
        regles.seanceOuverte();
    }
    if (lire_limites_session(session.budget, session.volumeDisponible, session.chargeMax) !=
        SESSION_ACCEPTEE) {
        return STATUT_REUSSI;
    }
    // La cagnotte chargée : la caisse n'enregistre que ce que la séance y a changé.
    float chargee =
        clients.cagnotte[trouver_index_client(session.numClient, clients.numClient, clients.nb)];
    int choix = 0;
    while (menu_client(choix) == LECTURE_OK && choix != 9) {
        if (executer_choix(choix, session, articles, clients, panier) == FIN_ENTREE) {
            break;
        }
    }
    return passer_en_caisse(session, clients, chargee);
}
