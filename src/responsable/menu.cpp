// Interface responsable : le menu, sa boucle, et chaque changement enregistré aussitôt fait.
#include "es/messages.hpp"
#include "es/saisie.hpp"
#include "responsable/responsable.hpp"
#include "store/changements.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>

namespace {

void relancerMenu()
{
    affiche_resp();
    std::printf("Veuillez entrer un choix valide : ");
}

// Ce que les sauvegardes faites au fil de la séance ont à dire, gardé pour la fin : leurs
// incidents et leur copie .bak, et si l'une a laissé un changement dehors.
struct Differe {
    CompteRendu compteRendu;
    bool incomplet = false;
    bool echecDit = false; // un échec a été dit : la reprise le sera aussi
};

// Tout l'état de la séance du responsable : chaque table telle qu'il la voit, ce qui n'est
// pas encore enregistré, l'empreinte du fichier tel qu'il l'a vu en dernier, et ce que les
// sauvegardes ont à dire en fin de séance.
struct Bureau {
    TableArticles articles;
    Changements attente; // les changements du catalogue pas encore enregistrés
    Empreinte vueArticles;
    Differe ditArticles;
    TableClients clients;
    TableClients inscriptions; // les clients inscrits qui ne sont pas encore enregistrés
    Empreinte vueClients;
    Differe ditClients;
    bool inscrit = false; // la séance a inscrit au moins un client
};

// Une sauvegarde au fil de la séance : enregistrée, ce qu'elle dit est gardé pour la fin et
// le changement n'est plus en attente ; ratée, il reste en attente pour la suivante. Un échec
// est dit aussitôt (ce qui n'est pas enregistré et pourquoi), puis la reprise quand une
// sauvegarde suivante réussit : un bureau ne garde pas en silence ce qu'aucune borne ne voit.
bool retenir(Differe& differe, Enregistrement issue, const CompteRendu& compteRendu,
             const char* change, bool reessai)
{
    if (issue == Enregistrement::Rate && differe.echecDit && reessai) {
        return false; // un nouvel essai, raté comme le premier, déjà dit
    }
    if (issue == Enregistrement::Rate) {
        // « Ajout … non enregistré », « Inscription … non enregistrée » : l'accord suit le
        // nom du changement, seul « Ajout » est masculin.
        bool masculin = std::strncmp(change, "Ajout", 5) == 0;
        afficherErreur("%s non enregistré%s dans %s (%s) : %s le sera au prochain "
                       "enregistrement réussi.\n",
                       change, masculin ? "" : "e", compteRendu.chemin,
                       raisonSysteme(compteRendu.erreur), masculin ? "il" : "elle");
        differe.echecDit = true;
        return false;
    }
    if (differe.echecDit) {
        afficherErreur("%s : les changements en attente sont enregistrés.\n", compteRendu.chemin);
        differe.echecDit = false;
    }
    cumulerCompteRendu(differe.compteRendu, compteRendu);
    differe.incomplet = differe.incomplet || issue == Enregistrement::Incomplet;
    return true;
}

// Le dernier changement du catalogue, nommé pour le dire : « Ajout de l'article 50 »…
void nommerEdition(const Changements& journal, std::array<char, 64>& nom)
{
    if (journal.nb <= 0) {
        std::snprintf(nom.data(), nom.size(), "Changement du catalogue");
        return;
    }
    const Changement& dernier = journal.liste[journal.nb - 1];
    const char* quoi = "Modification";
    int ref = dernier.numero;
    if (dernier.genre == Genre::ArticleAjoute) {
        quoi = "Ajout";
        ref = dernier.article.ref;
    } else if (dernier.genre == Genre::ArticleRetire) {
        quoi = "Suppression";
    }
    std::snprintf(nom.data(), nom.size(), "%s de l'article %d", quoi, ref);
}

// Le catalogue écrit avec les changements en attente.
Enregistrement appliquerCatalogue(const Bureau& b, Bilan& bilan)
{
    const TableArticles& a = b.articles;
    return sauvegardArticles(a.ref, a.poids, a.volume, a.prix, a.nb, b.attente, bilan);
}

// Le registre écrit avec les inscriptions en attente.
Enregistrement appliquerInscriptions(const Bureau& b, Bilan& bilan)
{
    const TableClients& c = b.inscriptions;
    return sauvegarde_clients(c.numClient, c.cagnotte, c.etat, c.nb, bilan);
}

// Enregistre le catalogue ; reessai : un nouvel essai de ce qui est en attente, dont l'échec
// a déjà été dit.
void enregistrerCatalogue(Bureau& b, bool reessai = false)
{
    static Bilan bilan; // grand : hors de la pile
    appliquerCatalogue(b, bilan);
    std::array<char, 64> change{};
    nommerEdition(b.attente, change);
    if (retenir(b.ditArticles, bilan.issueCatalogue, bilan.catalogue, change.data(), reessai)) {
        b.attente.nb = 0;
        b.attente.deborde = false;
        b.articles = bilan.articles;
        b.vueArticles = bilan.vueArticles;
    }
}

void enregistrerInscriptions(Bureau& b, bool reessai = false)
{
    static Bilan bilan;
    appliquerInscriptions(b, bilan);
    std::array<char, 64> change{};
    std::snprintf(change.data(), change.size(), "Inscription du client %d",
                  b.inscriptions.numClient[std::max(0, b.inscriptions.nb - 1)]);
    if (retenir(b.ditClients, bilan.issueRegistre, bilan.registre, change.data(), reessai)) {
        b.inscriptions.nb = 0;
        b.clients = bilan.clients;
        b.vueClients = bilan.vueClients;
    }
}

// Le dernier client de la vue vient d'être inscrit : il attend d'être enregistré.
void mettreEnAttente(Bureau& b)
{
    int dernier = b.clients.nb - 1;
    LigneClient nouveau = colonnes(b.clients).ligne(dernier);
    b.inscrit = true;
    if (ajouterLigneClient(colonnes(b.inscriptions), b.inscriptions.nb, CAPACITE_TABLE, nouveau) ==
        TABLE_PLEINE) {
        noterIncident(b.ditClients.compteRendu, Incident::RegistrePlein, nouveau.numClient);
        b.ditClients.incomplet = true;
    }
}

// Avant une consultation : chaque table telle qu'elle est maintenant dans son fichier, avec
// ce que la séance n'a pas encore enregistré.
void actualiser(Bureau& b)
{
    relireArticles(b.attente, b.articles, b.vueArticles);
    relire_clients(b.inscriptions.numClient, b.inscriptions.cagnotte, b.inscriptions.etat,
                   b.inscriptions.nb, b.clients, b.vueClients);
}

// La dernière sauvegarde d'un fichier, dite avec ce que les précédentes avaient à dire.
// Rend vrai si tout est enregistré.
bool conclure(const Differe& differe, Enregistrement issue, const CompteRendu& compteRendu)
{
    CompteRendu tout = differe.compteRendu;
    cumulerCompteRendu(tout, compteRendu);
    tout.erreur = compteRendu.erreur;
    tout.erreurVerrou = compteRendu.erreurVerrou;
    tout.tropGrand = compteRendu.tropGrand;
    rapporterFusion(tout);
    rapporterEcriture(tout);
    return issue == Enregistrement::Fait && !differe.incomplet;
}

// Sauvegarde de fin de séance : le catalogue toujours, le registre si la séance a inscrit
// un client. Chaque compte rendu est dit une fois le verrou rendu. Rend le statut de fin.
int quitter(const Bureau& b)
{
    int statut = STATUT_REUSSI;
    static Bilan bilan;
    appliquerCatalogue(b, bilan);
    if (conclure(b.ditArticles, bilan.issueCatalogue, bilan.catalogue)) {
        std::printf("Sauvegarde des articles effectuée.\n");
    } else {
        statut = STATUT_ECHEC;
    }
    if (b.inscrit) {
        appliquerInscriptions(b, bilan);
        if (conclure(b.ditClients, bilan.issueRegistre, bilan.registre)) {
            std::printf("Sauvegarde des clients effectuée.\n");
        } else {
            statut = STATUT_ECHEC;
        }
    }
    std::printf("Au revoir !\n");
    return statut;
}

// Les références des articles ajoutés ou modifiés que le catalogue n'a pas encore reçus,
// dans refs ; rend leur nombre.
std::size_t enAttente(const Changements& attente, std::array<int, CAPACITE_CHANGEMENTS>& refs)
{
    std::size_t n = 0;
    for (int i = 0; i < attente.nb; ++i) {
        const Changement& c = attente.liste[i];
        if (c.genre == Genre::ArticleAjoute) {
            refs[n++] = c.article.ref;
        } else if (c.genre == Genre::ArticleModifie) {
            refs[n++] = c.numero;
        }
    }
    return n;
}

// Exécute un choix du menu autre que 9 ; rend FIN_ENTREE si l'entrée s'est terminée.
int executerChoix(int choix, Bureau& b)
{
    TableArticles& a = b.articles;
    TableClients& c = b.clients;
    std::array<int, CAPACITE_CHANGEMENTS> articles{};
    std::span<const int> articlesEnAttente(articles.data(), enAttente(b.attente, articles));
    std::span<const int> clientsEnAttente(b.inscriptions.numClient.data(),
                                          static_cast<std::size_t>(b.inscriptions.nb));
    switch (choix) {
    case 1:
        affichArticles(a.ref, a.poids, a.volume, a.prix, a.nb, articlesEnAttente);
        return LECTURE_OK;
    case 2:
        return affichUnArticle(a.ref, a.poids, a.volume, a.prix, a.nb, articlesEnAttente);
    case 3:
        return affichUnClient(c.numClient, c.cagnotte, c.etat, c.nb, clientsEnAttente);
    case 4:
        affichClients(c.numClient, c.cagnotte, c.etat, c.nb, clientsEnAttente);
        return LECTURE_OK;
    case 5:
        return ajouterArticle(a.ref, a.poids, a.volume, a.prix, a.nb, CAPACITE_TABLE, b.attente);
    case 6:
        return supprimerArticle(a.ref, a.poids, a.volume, a.prix, a.nb, b.attente);
    case 7:
        return modifierArticle(a.ref, a.poids, a.volume, a.prix, a.nb, b.attente);
    case 8: {
        int issue = ajouterClient(c.numClient, c.cagnotte, c.etat, c.nb, CAPACITE_TABLE);
        if (issue == 0) {
            mettreEnAttente(b);
        }
        return issue;
    }
    default:
        std::printf("Veuillez entrer un choix valide ! \n");
        return LECTURE_OK;
    }
}

// Un choix du menu, précédé de la relecture des fichiers pour une consultation et suivi de
// la sauvegarde de ce qu'il a changé, avant l'invite suivante.
int traiterChoix(int choix, Bureau& b)
{
    // Ce qui est resté en attente est essayé de nouveau à chaque choix : les bornes le voient
    // dès que le fichier le prend, et une consultation montre ce qui est enregistré.
    if (b.attente.nb > 0 || b.attente.deborde) {
        enregistrerCatalogue(b, true);
    }
    if (b.inscriptions.nb > 0) {
        enregistrerInscriptions(b, true);
    }
    if (choix >= 1 && choix <= 4) {
        actualiser(b);
    }
    int editions = b.attente.nb;
    bool deborde = b.attente.deborde;
    int inscriptions = b.inscriptions.nb;
    int issue = executerChoix(choix, b);
    if (b.attente.nb != editions || b.attente.deborde != deborde) {
        enregistrerCatalogue(b);
    }
    if (b.inscriptions.nb != inscriptions) {
        enregistrerInscriptions(b);
    }
    return issue;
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

// Tout l'état de la séance vit ici, dans le bureau du responsable.
int global_resp()
{
    Bureau b;
    b.articles.nb =
        std::max(0, chargementArticles(b.articles.ref, b.articles.poids, b.articles.volume,
                                       b.articles.prix, CAPACITE_TABLE, &b.vueArticles));
    b.clients.nb = std::max(0, charger_clients(b.clients.numClient, b.clients.cagnotte,
                                               b.clients.etat, CAPACITE_TABLE, &b.vueClients));
    int choix = 0;
    while (menu_resp(choix) == LECTURE_OK && choix != 9) {
        if (traiterChoix(choix, b) == FIN_ENTREE) {
            break;
        }
    }
    return quitter(b);
}
