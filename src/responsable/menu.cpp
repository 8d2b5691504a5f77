// Interface responsable : le menu, sa boucle et les sauvegardes de fin de séance.
#include "console/demarrage.hpp"
#include "console/messages.hpp"
#include "console/saisie.hpp"
#include "responsable/responsable.hpp"
#include "store/store.hpp"

#include <algorithm>
#include <cstdio>

namespace {

void relancerMenu()
{
    affiche_resp();
    std::printf("Veuillez entrer un choix valide : ");
}

// Sauvegarde de fin de séance : le catalogue toujours, le registre s'il a reçu un client.
// Chaque compte rendu est dit une fois le verrou rendu. Rend le statut de fin.
int quitter(const TableArticles& articles, const JournalArticles& journal,
            const TableClients& clients, int nbClientsCharges)
{
    int statut = STATUT_REUSSI;
    CompteRendu compteRendu;
    int issue = sauvegardArticles(articles.ref, articles.poids, articles.volume, articles.prix,
                                  articles.nb, journal, compteRendu);
    rapporterFusion(compteRendu);
    rapporterEcriture(compteRendu);
    if (issue == 0) {
        std::printf("Sauvegarde des articles effectuée.\n");
    } else {
        statut = STATUT_ECHEC;
    }
    if (clients.nb > nbClientsCharges) {
        ChangementsRegistre inscriptions;
        inscriptions.nbCharges = nbClientsCharges;
        issue = sauvegarde_clients(clients.numClient, clients.cagnotte, clients.etat, clients.nb,
                                   inscriptions, compteRendu);
        rapporterFusion(compteRendu);
        rapporterEcriture(compteRendu);
        if (issue == 0) {
            std::printf("Sauvegarde des clients effectuée.\n");
        } else {
            statut = STATUT_ECHEC;
        }
    }
    std::printf("Au revoir !\n");
    return statut;
}

// Exécute un choix du menu autre que 9 ; rend FIN_ENTREE si l'entrée s'est terminée.
int executerChoix(int choix, TableArticles& articles, JournalArticles& journal,
                  TableClients& clients)
{
    switch (choix) {
    case 1:
        affichArticles(articles.ref, articles.poids, articles.volume, articles.prix, articles.nb);
        return LECTURE_OK;
    case 2:
        return affichUnArticle(articles.ref, articles.poids, articles.volume, articles.prix,
                               articles.nb);
    case 3:
        return affichUnClient(clients.numClient, clients.cagnotte, clients.etat, clients.nb);
    case 4:
        affichClients(clients.numClient, clients.cagnotte, clients.etat, clients.nb);
        return LECTURE_OK;
    case 5:
        return ajouterArticle(articles.ref, articles.poids, articles.volume, articles.prix,
                              articles.nb, CAPACITE_TABLE, journal);
    case 6:
        return supprimerArticle(articles.ref, articles.poids, articles.volume, articles.prix,
                                articles.nb, journal);
    case 7:
        return modifierArticle(articles.ref, articles.poids, articles.volume, articles.prix,
                               articles.nb, journal);
    case 8:
        return ajouterClient(clients.numClient, clients.cagnotte, clients.etat, clients.nb,
                             CAPACITE_TABLE);
    default:
        std::printf("Veuillez entrer un choix valide ! \n");
        return LECTURE_OK;
    }
}

} // namespace

void affiche_resp()
{
    std::printf("\n");
    std::printf("+-------------+\n");
    std::printf("|| Bonjour ! ||\n");
    std::printf("+-------------+\n");
    std::printf("\n");
    std::printf("+-----------------------------------------------------------------+\n");
    std::printf("|| Que voulez-vous faire ?\t\t\t\t\t\t\t||\n");
    std::printf("||\t1 : Afficher les articles\t\t\t\t\t\t||\n");
    std::printf("||\t2 : Afficher un article\t\t\t\t\t\t\t||\n");
    std::printf("||\t3 : Afficher un client\t\t\t\t\t\t\t||\n");
    std::printf("||\t4 : Afficher les clients\t\t\t\t\t\t||\n");
    std::printf("||\t5 : Ajouter un article\t\t\t\t\t\t\t||\n");
    std::printf("||\t6 : Supprimer un article\t\t\t\t\t\t||\n");
    std::printf("||\t7 : Modifier un article\t\t\t\t\t\t\t||\n");
    std::printf("||\t8 : Ajouter un client\t\t\t\t\t\t\t||\n");
    std::printf("||\t9 : Quittez.\t\t\t\t\t\t\t\t\t||\n");
    std::printf("+-----------------------------------------------------------------+\n");
}

int menu_resp(int& choix)
{
    affiche_resp();
    std::printf("Vous choisissez: ");
    return lireEntierValide(choix, choixMenuValide, nullptr, Variante::A, relancerMenu);
}

// Tout l'état de la séance vit ici : le catalogue et ses modifications, le registre et le
// nombre de clients chargés.
int global_resp()
{
    TableArticles articles;
    TableClients clients;
    articles.nb = std::max(0, chargementArticles(articles.ref, articles.poids, articles.volume,
                                                 articles.prix, CAPACITE_TABLE));
    clients.nb = std::max(
        0, charger_clients(clients.numClient, clients.cagnotte, clients.etat, CAPACITE_TABLE));
    const int nbClientsCharges = clients.nb;
    JournalArticles journal;
    int choix = 0;
    while (menu_resp(choix) == LECTURE_OK && choix != 9) {
        if (executerChoix(choix, articles, journal, clients) == FIN_ENTREE) {
            break;
        }
    }
    return quitter(articles, journal, clients, nbClientsCharges);
}
