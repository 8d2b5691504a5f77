#include "console/console.hpp"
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

// Le catalogue de la séance remplace le fichier ; si un autre responsable l'a changé depuis
// le chargement, sa version est d'abord gardée en .bak.
int enregistrerCatalogue(const TableArticles& articles, const TableArticles& charges)
{
    TableArticles actuel;
    Relecture relecture;
    if (relireArticles(actuel, relecture) == ECHEC_FICHIER) {
        return ECHEC_FICHIER;
    }
    if (!memesArticles(actuel, charges)) {
        relecture.aConserver = true;
    }
    return sauvegardArticles(articles.ref, articles.poids, articles.volume, articles.prix,
                             articles.nb, relecture);
}

// Ajoute au registre tel qu'il est maintenant les clients inscrits pendant la séance (les
// lignes à partir de nbCharges). Faux si l'un d'eux n'a pas pu y trouver place.
bool ajouterInscrits(const TableClients& clients, int nbCharges, TableClients& actuel)
{
    bool tousAjoutes = true;
    for (int i = nbCharges; i < clients.nb; ++i) {
        int numero = clients.numClient[i];
        if (trouver_index_client(numero, actuel.numClient, actuel.nb) != INTROUVABLE) {
            afficherErreur("Client %d déjà inscrit entre-temps : il n'est pas inscrit deux "
                           "fois.\n",
                           numero);
        } else if (!ajouterAuRegistre(actuel, numero, clients.cagnotte[i], clients.etat[i])) {
            tousAjoutes = false;
        }
    }
    return tousAjoutes;
}

// Sauvegarde de fin de séance : le catalogue toujours, le registre s'il a reçu un client.
// Rend le statut de fin.
int quitter(const TableArticles& articles, const TableArticles& charges,
            const TableClients& clients, int nbClientsCharges)
{
    int statut = STATUT_REUSSI;
    if (enregistrerCatalogue(articles, charges) == 0) {
        std::printf("Sauvegarde des articles effectuée.\n");
    } else {
        statut = STATUT_ECHEC;
    }
    if (clients.nb > nbClientsCharges) {
        TableClients actuel;
        Relecture relecture;
        bool enregistre = relire_clients(actuel, relecture) != ECHEC_FICHIER;
        if (enregistre && !ajouterInscrits(clients, nbClientsCharges, actuel)) {
            statut = STATUT_ECHEC;
        }
        if (enregistre && sauvegarde_clients(actuel.numClient, actuel.cagnotte, actuel.etat,
                                             actuel.nb, relecture) == 0) {
            std::printf("Sauvegarde des clients effectuée.\n");
        } else {
            statut = STATUT_ECHEC;
        }
    }
    std::printf("Au revoir !\n");
    return statut;
}

// Exécute un choix du menu autre que 9 ; rend FIN_ENTREE si l'entrée s'est terminée.
int executerChoix(int choix, TableArticles& articles, TableClients& clients)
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
                              articles.nb, CAPACITE_TABLE);
    case 6:
        return supprimerArticle(articles.ref, articles.poids, articles.volume, articles.prix,
                                articles.nb);
    case 7:
        return modifierArticle(articles.ref, articles.poids, articles.volume, articles.prix,
                               articles.nb);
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

// Tout l'état de la séance vit ici : le catalogue et le registre, et ce qui en a été chargé.
int global_resp()
{
    TableArticles articles;
    TableClients clients;
    articles.nb = std::max(0, chargementArticles(articles.ref, articles.poids, articles.volume,
                                                 articles.prix, CAPACITE_TABLE));
    clients.nb = std::max(
        0, charger_clients(clients.numClient, clients.cagnotte, clients.etat, CAPACITE_TABLE));
    const TableArticles charges = articles;
    const int nbClientsCharges = clients.nb;
    int choix = 0;
    while (menu_resp(choix) == LECTURE_OK && choix != 9) {
        if (executerChoix(choix, articles, clients) == FIN_ENTREE) {
            break;
        }
    }
    return quitter(articles, charges, clients, nbClientsCharges);
}
